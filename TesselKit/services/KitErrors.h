#pragma once
// Small shared pieces: an error with a message, readable type names, the two
// info/warning icons, the kit's icon-font registration and its shared state.

#include <QIcon>
#include <QString>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace tessel {

// An error whose description is its message.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// The unqualified name of a type ("MediaKit" for corvane::MediaKit).
QString demangledTypeName(const std::type_info& type);
// The dynamic type of a value (of a polymorphic value, the type it has at run time).
template <class T>
QString typeName(const T& value) {
    return demangledTypeName(typeid(value));
}
template <class T>
QString typeName() {
    return demangledTypeName(typeid(T));
}

// Always false: no application of another platform runs here.
inline bool isiOSAppOnMac() { return false; }

class TesselIcons {
public:
    TesselIcons() = delete;
    static const QIcon& infoIcon();
    static const QIcon& warningIcon();
};

class TesselKit {
public:
    TesselKit() = delete;
    // The kit's five icon fonts from its bundle's "fonts" folder: devopicons,
    // file-icons, fontawesome, mfixx, octicons (".ttf"), in this order.
    static void registerFonts();
    static void registerFontAwesome();
    // Registers one font file for the process (true); a file that can't be read
    // or isn't a font stops the program with "Couldn't create font from data".
    // A second registration is harmless.
    static bool registerFont(const QString& folder, const QString& name, const QString& ext);
};

// The kit's shared UI state.
class TesselState {
public:
    static TesselState& shared();
    bool swipeEnabled = true;

private:
    TesselState() = default;
};

}  // namespace tessel
