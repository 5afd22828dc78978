#pragma once
// The built-in models compiled once a build (tests/app/kept/compile), for the
// tests that start the shell as a later start: a first start compiles them,
// which took most of the work of the tests that start the shell only to try
// what is around the conversion.

#include <QString>

namespace corvane::test {

class KeptModels {
public:
    // Keeps the built-in models of the models folder `models` in place of the
    // ones kept before; false when one of them is not compiled or can't be copied.
    static bool store(const QString& models);
    // Puts the kept models into `models`, as a first start there had compiled them.
    static void seed(const QString& models);
};

}  // namespace corvane::test
