#pragma once
// The enumerations the database and the settings keep. Each is stored as its raw
// value, never its position: the raw values below are part of the file format of
// "default.sqlite" and of the settings file and must not change.
// Comparisons (<, ==, sorting) use the raw value, which is what enum class does.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace corvane {

enum class ProjectState : std::int64_t {
    created = 0,
    extract = 1,
    running = 2,
    framed = 3,
    pause = 5,
    stop = 6,
    error = 4,
    finish = 8,
    deleted = 9,
    combine = 10,
};

enum class OrderGroup : std::int64_t { runnable = 1, error = 4, stop = 5, finish = 8, unknow = 0 };

enum class ModelState : std::int64_t {
    notDownload = 0,
    downloading = 2,
    downloaded = 3,
    error = 4,
    pause = 5,
    embed = 1
};

enum class ImageQuality : std::int64_t { normal = 0, hight = 1, max = 2, ultra = 3 };

enum class AnimeStyleSize : std::int64_t { fast = 0, normal = 1, detail = 2 };

enum class AnimeStyleModel : std::int64_t { a = 0, b = 1, c = 2, ochre = 3, azure = 4 };

enum class SketchThicknessMode : std::int64_t { auto_ = 0, thick = 1, normal = 2, thin = 3 };

enum class ModelProcessType : std::int64_t { code = 0, fixedSizeInOut = 1, freeInOut = 2 };

enum class OutputFileType : std::int64_t { mp4 = 0, mov = 1 };

// Cases in declaration order (allCases).
template <class E>
struct EnumCases;
template <>
struct EnumCases<ProjectState> {
    static constexpr std::array<ProjectState, 10> all{
        ProjectState::created, ProjectState::extract, ProjectState::running, ProjectState::framed,
        ProjectState::pause,   ProjectState::stop,    ProjectState::error,   ProjectState::finish,
        ProjectState::deleted, ProjectState::combine};
};
template <>
struct EnumCases<OrderGroup> {
    static constexpr std::array<OrderGroup, 5> all{OrderGroup::runnable, OrderGroup::error, OrderGroup::stop,
                                                   OrderGroup::finish, OrderGroup::unknow};
};
template <>
struct EnumCases<ModelState> {
    static constexpr std::array<ModelState, 6> all{ModelState::notDownload, ModelState::downloading,
                                                   ModelState::downloaded,  ModelState::error,
                                                   ModelState::pause,       ModelState::embed};
};
template <>
struct EnumCases<ImageQuality> {
    static constexpr std::array<ImageQuality, 4> all{ImageQuality::normal, ImageQuality::hight, ImageQuality::max,
                                                     ImageQuality::ultra};
};
template <>
struct EnumCases<AnimeStyleSize> {
    static constexpr std::array<AnimeStyleSize, 3> all{AnimeStyleSize::fast, AnimeStyleSize::normal,
                                                       AnimeStyleSize::detail};
};
template <>
struct EnumCases<AnimeStyleModel> {
    static constexpr std::array<AnimeStyleModel, 5> all{AnimeStyleModel::a, AnimeStyleModel::b, AnimeStyleModel::c,
                                                        AnimeStyleModel::ochre, AnimeStyleModel::azure};
};
template <>
struct EnumCases<SketchThicknessMode> {
    static constexpr std::array<SketchThicknessMode, 4> all{SketchThicknessMode::auto_, SketchThicknessMode::thick,
                                                            SketchThicknessMode::normal, SketchThicknessMode::thin};
};
template <>
struct EnumCases<ModelProcessType> {
    static constexpr std::array<ModelProcessType, 3> all{ModelProcessType::code, ModelProcessType::fixedSizeInOut,
                                                         ModelProcessType::freeInOut};
};
template <>
struct EnumCases<OutputFileType> {
    static constexpr std::array<OutputFileType, 2> all{OutputFileType::mp4, OutputFileType::mov};
};

template <class E>
constexpr const auto& allCases() {
    return EnumCases<E>::all;
}

template <class E>
constexpr std::int64_t rawValue(E e) {
    return static_cast<std::int64_t>(e);
}

// The case with that raw value; none for an integer no case has (7 is no ProjectState).
template <class E>
constexpr std::optional<E> fromRaw(std::int64_t raw) {
    for (E e : EnumCases<E>::all)
        if (rawValue(e) == raw)
            return e;
    return std::nullopt;
}

// The queue group a state sorts under; unknow for a stored value no case has.
OrderGroup orderGroup(ProjectState state);
// True for a value one of the cases has (a stored value may have none).
template <class E>
constexpr bool isKnown(E e) {
    return fromRaw<E>(rawValue(e)).has_value();
}
// created, extract, running, framed, pause and combine: the states the queue takes.
bool isRunnable(ProjectState state);
constexpr std::array<ProjectState, 6> runnableStates{ProjectState::created, ProjectState::extract,
                                                     ProjectState::running, ProjectState::framed,
                                                     ProjectState::pause,   ProjectState::combine};

// The localized quality name ("textQualityNormal" ...).
QString description(ImageQuality quality);
// "A", "B", "C", "ochre", "azure".
QString description(AnimeStyleModel style);
// "mp4", "mov".
QString description(OutputFileType type);

// What a project row draws for a state; the views turn it into a widget.
struct StateIcon {
    enum class Kind { none, spinner, symbol };
    Kind kind = Kind::none;
    QString symbol;    // platform symbol name, mapped to an icon by the views
    QString color;     // "gray", "red", "green", "purple"
    QString helpText;  // hover text, empty for none
    int side = 16;     // points, for symbols
};
StateIcon stateIcon(ProjectState state);

}  // namespace corvane
