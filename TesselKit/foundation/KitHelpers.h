#pragma once
// Errors with a domain and code, appearance names, small collection and
// binding helpers, and images for views loaded from files or the kit bundle.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace tessel {

// An error with a domain (the thrower's type name), a code and a message,
// which is its description.
class DomainError : public std::runtime_error {
public:
    DomainError(QString domain, int code, const QString& message)
        : std::runtime_error(message.toStdString()), domain_(std::move(domain)), code_(code), message_(message) {}
    const QString& domain() const noexcept { return domain_; }
    int code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }

private:
    QString domain_;
    int code_;
    QString message_;
};

// The four appearance families, each light or dark.
enum class Appearance {
    Aqua,
    DarkAqua,
    VibrantLight,
    VibrantDark,
    HighContrastAqua,
    HighContrastDarkAqua,
    HighContrastVibrantLight,
    HighContrastVibrantDark,
    Other
};
bool isDark(Appearance a);
// The same family in the requested shade; Aqua for Other.
Appearance appearanceName(Appearance a, bool dark);
inline Appearance vibrant(bool light) { return light ? Appearance::VibrantLight : Appearance::VibrantDark; }

// The application's version texts ("CFBundleShortVersionString",
// "CFBundleVersion", "CFBundleIdentifier", "CFBundleName"); none for other keys.
std::optional<QString> infoString(const QString& key);
inline std::optional<QString> shortVersionString() { return infoString(QStringLiteral("CFBundleShortVersionString")); }
inline std::optional<QString> bundleVersionString() { return infoString(QStringLiteral("CFBundleVersion")); }

// Collections.
template <class T>
std::vector<T> lastElements(const std::vector<T>& v, std::size_t n) {
    return std::vector<T>(v.end() - std::ptrdiff_t(std::min(n, v.size())), v.end());
}
template <class T>
std::optional<T> safeAt(const std::vector<T>& v, std::ptrdiff_t i) {
    if (i < 0 || i >= std::ptrdiff_t(v.size()))
        return std::nullopt;
    return v[std::size_t(i)];
}
template <class T>
bool isNotEmpty(const T& c) {
    return !c.empty();
}
// The elements in exactly one of the two; no order, no duplicates.
template <class T, class H = std::hash<T>>
std::vector<T> symmetricDifference(const std::vector<T>& a, const std::vector<T>& b) {
    const std::unordered_set<T, H> sa(a.begin(), a.end()), sb(b.begin(), b.end());
    std::vector<T> out;
    for (const T& x : sa)
        if (!sb.count(x))
            out.push_back(x);
    for (const T& x : sb)
        if (!sa.count(x))
            out.push_back(x);
    return out;
}
template <class T, class H = std::hash<T>>
std::vector<T> uniqued(const std::vector<T>& v) {
    const std::unordered_set<T, H> s(v.begin(), v.end());
    return std::vector<T>(s.begin(), s.end());
}
// Runs `op` for each element in order; the first exception ends the walk and propagates.
template <class Seq, class F>
void asyncForEach(const Seq& seq, F op) {
    for (const auto& e : seq)
        op(e);
}
template <class Lock, class F>
auto withLock(Lock& lock, F body) {
    std::lock_guard guard(lock);
    return body();
}

// A two-way binding of a value.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;
    // Writes through, then calls `handler` with the new value.
    Binding onChange(std::function<void(const T&)> handler) const {
        auto self = *this;
        return {self.get, [self, handler](const T& v) {
                    self.set(v);
                    handler(v);
                }};
    }
};
template <class T>
Binding<T> unwrapped(const Binding<std::optional<T>>& source, T defaultValue) {
    return {[source, defaultValue] { return source.get().value_or(defaultValue); },
            [source](const T& v) { source.set(std::optional<T>(v)); }};
}

// The image of a file, its pixel size recorded for the URL
// (cachedImageWidth/Height); a null image when there is none.
QImage imageFromFile(const std::optional<QUrl>& fileUrl);
// The same for a URL text, inside the data folder directly, else through the
// file's bookmark; a null image when neither reaches it.
QImage imageFromSecurityScopedURLString(const QString& urlText);
// An image of the kit bundle's "images" folder, else the warning symbol.
QImage kitBundleImage(const QString& name, const QString& type);
// `image` stretched to `size`; a transparent image of that size without one.
QImage imageSized(const std::optional<QImage>& image, const QSizeF& size);

}  // namespace tessel
