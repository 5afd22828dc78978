/*
 * Maps stored enum values to queue groups, display names and row icons. An enum class variable can
 * hold any integer of its underlying type, so each mapping also has a result for values outside
 * the declared cases: the unknow group, an empty name, the mp4 name or a blank icon.
 */
#include "store/StoredEnums.h"

#include "store/StoreTexts.h"

namespace corvane {

OrderGroup orderGroup(ProjectState state) {
    switch (state) {
        case ProjectState::stop:
            return OrderGroup::stop;
        case ProjectState::error:
            return OrderGroup::error;
        case ProjectState::finish:
            return OrderGroup::finish;
        // A deleted project shares the group of unknown values, which keeps it out of the queue.
        case ProjectState::deleted:
            return OrderGroup::unknow;
        case ProjectState::created:
        case ProjectState::extract:
        case ProjectState::running:
        case ProjectState::framed:
        case ProjectState::pause:
        case ProjectState::combine:
            return OrderGroup::runnable;
    }
    return OrderGroup::unknow;  // a stored value no case has: never queued
}

// The runnableStates array in the header lists the same six states on its own, so a change to the
// grouping above must be made there too.
bool isRunnable(ProjectState state) { return orderGroup(state) == OrderGroup::runnable; }

QString description(ImageQuality quality) {
    // Looked up once per process, as the texts never change while running.
    static const QString texts[] = {storeText("textQualityNormal"), storeText("textQualityHight"),
                                    storeText("textQualityMax"), storeText("textQualityUltra")};
    const auto raw = rawValue(quality);
    // The raw value is the index, so the texts must stay in raw order: ultra is 3 and reads
    // texts[3]. A stored 4 or -1 fails the range test and gives an empty name.
    return raw >= 0 && raw < static_cast<std::int64_t>(std::size(texts)) ? texts[raw] : QString();
}

QString description(AnimeStyleModel style) {
    switch (style) {
        case AnimeStyleModel::a:
            return QStringLiteral("A");
        case AnimeStyleModel::b:
            return QStringLiteral("B");
        case AnimeStyleModel::c:
            return QStringLiteral("C");
        case AnimeStyleModel::ochre:
            return QStringLiteral("ochre");
        case AnimeStyleModel::azure:
            return QStringLiteral("azure");
    }
    return {};
}

QString description(OutputFileType type) {
    // Any value other than mov, known or not, is named mp4.
    return type == OutputFileType::mov ? QStringLiteral("mov") : QStringLiteral("mp4");
}

StateIcon stateIcon(ProjectState state) {
    // Starts as Kind::none, so the states that merely break, and unknown values, draw nothing.
    StateIcon icon;
    switch (state) {
        case ProjectState::running:
        case ProjectState::framed:
            icon.kind = StateIcon::Kind::spinner;
            break;
        case ProjectState::stop:
            // The braces build a whole new StateIcon; side is not listed and takes its default of
            // 16.
            icon = {StateIcon::Kind::symbol, QStringLiteral("moon.zzz.fill"), QStringLiteral("gray"), {}};
            break;
        case ProjectState::error:
            icon = {StateIcon::Kind::symbol, QStringLiteral("xmark.octagon.fill"), QStringLiteral("red"), {}};
            break;
        case ProjectState::finish:
            icon = {StateIcon::Kind::symbol, QStringLiteral("checkmark.circle.fill"), QStringLiteral("green"), {}};
            break;
        case ProjectState::combine: {
            static const QString help = storeText("textForceToCombineVideo");
            icon = {StateIcon::Kind::symbol, QStringLiteral("film"), QStringLiteral("purple"), help};
            break;
        }
        case ProjectState::created:
        case ProjectState::extract:
        case ProjectState::pause:
        case ProjectState::deleted:
            break;
    }
    return icon;
}

}  // namespace corvane
