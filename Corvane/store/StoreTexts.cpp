/*
 * Turns text keys and caught exceptions into sentences fit for display. The exception_ptr overload
 * rethrows to recover the object's type, then hands any std::exception to the reference overload,
 * which decides between the error's own text and the logged generic one.
 */
#include "store/StoreTexts.h"

#include "TesselKit/foundation/TextError.h"
#include "store/LogMan.h"
#include "texts/AppText.h"

namespace corvane {

QString storeText(const char* key) { return AppText::get(QString::fromLatin1(key)); }

QString userErrorText(const std::exception& error) {
    if (const auto* text = dynamic_cast<const tessel::TextError*>(&error))
        return text->text();
    LogMan::shared().error(QStringLiteral("unexpected error: ") + QString::fromUtf8(error.what()));
    return storeText("textUnexpectedError");
}

QString userErrorText(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return userErrorText(e);
    } catch (...) {
        // A thrown int or string lands here and has no what() to log.
        LogMan::shared().error(QStringLiteral("unexpected error of no known type"));
        return storeText("textUnexpectedError");
    }
}

}  // namespace corvane
