#pragma once
// One what's-new sheet as data: the version it belongs to, a title, feature
// rows, a primary and an optional secondary action, and the metrics the sheet
// is drawn with. Views are represented by factories that build a widget anew
// each time a row or a presented view is drawn.

#include <QColor>
#include <QIcon>
#include <QMargins>
#include <QString>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

struct WhatsNew {
    // A version of three signed numbers. Text form "major.minor.patch".
    struct Version {
        qint64 major = 0;
        qint64 minor = 0;
        qint64 patch = 0;

        // Lenient parse: pieces between full stops that are no whole decimal
        // number are dropped; the remaining first three give major, minor, patch.
        static Version parse(const QString& text);
        // The application's short version ("CFBundleShortVersionString" of the
        // kit's information dictionary); 0.0.0 without one.
        static Version bundleVersion();
        static Version fromInfo(const QVariant& shortVersion);

        QString description() const;
        bool operator==(const Version& o) const = default;
        // Ordered as their texts with digit runs compared by value, which for
        // non-negative parts is major, then minor, then patch.
        int compare(const Version& o) const;
        bool operator<(const Version& o) const { return compare(o) < 0; }
        bool operator>(const Version& o) const { return compare(o) > 0; }
        bool operator<=(const Version& o) const { return compare(o) <= 0; }
        bool operator>=(const Version& o) const { return compare(o) >= 0; }
    };

    // A text with its formatting (rich text is kept as an HTML fragment).
    struct Text {
        Text() = default;
        Text(const QString& plain) : html_(plain.toHtmlEscaped()), plain_(plain) {}  // NOLINT: literal form
        Text(const char* plain) : Text(QString::fromUtf8(plain)) {}                  // NOLINT
        static Text fromHtml(const QString& html);

        const QString& html() const { return html_; }
        const QString& plain() const { return plain_; }
        // Same characters and same formatting.
        bool operator==(const Text& o) const { return html_ == o.html_; }

    private:
        QString html_;
        QString plain_;
    };

    struct Title {
        Title() = default;
        Title(const QString& plain);                                   // NOLINT: literal form; colour: the label colour
        Title(const char* plain) : Title(QString::fromUtf8(plain)) {}  // NOLINT
        Title(Text text, QColor color) : text(std::move(text)), foregroundColor(std::move(color)) {}
        Text text;
        QColor foregroundColor;
        bool operator==(const Title& o) const { return text == o.text && foregroundColor == o.foregroundColor; }
    };

    struct Feature {
        // The row's image: a factory called each time the row is drawn.
        struct Image {
            using ViewFactory = std::function<QWidget*(QWidget* parent)>;
            ViewFactory view;

            enum class RenderingMode { original, tmpl };
            // A symbol name of the icon table, tinted with `color` (none: the text colour).
            static Image systemName(const QString& name, std::optional<RenderingMode> mode = RenderingMode::tmpl,
                                    std::optional<QColor> color = std::nullopt);
            // A named image from a resource folder (Qt resource prefix or a directory).
            static Image named(const QString& name, const QString& bundle, std::optional<RenderingMode> mode = {},
                               std::optional<QColor> color = {});
            static Image fromView(ViewFactory factory);
            static Image fromImage(const QImage& image);
        };

        Image image;
        Text title;
        Text subtitle;
        // Rows are told apart by their texts; the image takes no part.
        bool operator==(const Feature& o) const { return title == o.title && subtitle == o.subtitle; }
    };

    // No haptics exist here: the type has no values.
    enum class HapticFeedback {};

    struct PrimaryAction {
        Text title;
        QColor backgroundColor;
        QColor foregroundColor;
        std::optional<HapticFeedback> hapticFeedback;
        std::function<void()> onDismiss;  // runs right after the button dismissed the sheet
    };

    // The sheet's own handle: dismiss() closes it.
    struct PresentationMode {
        std::function<void()> dismiss;
        std::function<bool()> isPresented;
    };

    struct SecondaryAction {
        struct Action {
            using ViewFactory = std::function<QWidget*(QWidget* parent)>;
            struct Present {
                ViewFactory view;
            };
            struct Custom {
                std::function<void(PresentationMode&)> run;
            };
            std::variant<Present, Custom> kind;

            static Action present(ViewFactory view) { return {Present{std::move(view)}}; }
            static Action custom(std::function<void(PresentationMode&)> run) { return {Custom{std::move(run)}}; }
            static Action dismiss();
            // Opens the address with its default application; none does nothing.
            static Action openURL(const std::optional<QUrl>& url);
        };

        Text title;
        QColor foregroundColor;
        std::optional<HapticFeedback> hapticFeedback;
        Action action;
    };

    struct Layout {
        bool showsScrollViewIndicators = false;
        double scrollViewBottomContentInset = 100;
        double contentSpacing = 40;
        QMarginsF contentPadding{0, 65, 0, 0};  // left, top, right, bottom
        double featureListSpacing = 25;
        QMarginsF featureListPadding{15, 0, 0, 0};
        double featureImageWidth = 40;  // not read: the image column is 60 wide
        double featureHorizontalSpacing = 15;
        Qt::Alignment featureHorizontalAlignment = Qt::AlignVCenter;
        double featureVerticalSpacing = 2;  // not read: title and subtitle are 4 apart
        double footerActionSpacing = 15;
        double footerPrimaryActionButtonCornerRadius = 14;
        QMarginsF footerVisualEffectViewPadding{0, -10, 0, 0};  // not read here

        bool operator==(const Layout& o) const = default;

        // The shared default, replaceable; a replacement affects later readers only.
        static Layout standard();
        static void setStandard(const Layout& layout);
    };

    Version version;
    Title title;
    std::vector<Feature> features;
    PrimaryAction primaryAction;
    std::optional<SecondaryAction> secondaryAction;
};

// Builds a what's-new collection from optional entries and lists, in order,
// dropping the absent ones.
class WhatsNewCollectionBuilder {
public:
    WhatsNewCollectionBuilder& add(const std::optional<WhatsNew>& entry) {
        if (entry)
            items_.push_back(*entry);
        return *this;
    }
    WhatsNewCollectionBuilder& add(const std::vector<WhatsNew>& entries) {
        items_.insert(items_.end(), entries.begin(), entries.end());
        return *this;
    }
    std::vector<WhatsNew> build() const { return items_; }

private:
    std::vector<WhatsNew> items_;
};

size_t qHash(const WhatsNew::Version& v, size_t seed = 0);
size_t qHash(const WhatsNew::Feature& f, size_t seed = 0);

}  // namespace corvane
