#pragma once
// The shape shared by the offscreen renderers: a format (bounds and drawing
// options), a context handed to caller-supplied drawing actions, and the output.

#include <exception>
#include <functional>

class QPainter;

namespace corvane {

class RendererError : public std::exception {
public:
    enum class Kind { missingContext, invalidURL };
    explicit RendererError(Kind kind) : kind(kind) {}
    const char* what() const noexcept override {
        return kind == Kind::invalidURL ? "The renderer cannot write to that location."
                                        : "The renderer has no drawing context.";
    }
    bool operator==(const RendererError& other) const { return kind == other.kind; }
    Kind kind;
};

// Something a drawing action can paint into.
class RendererDrawable {
public:
    virtual ~RendererDrawable() = default;
    virtual QPainter& cgContext() = 0;
};

}  // namespace corvane
