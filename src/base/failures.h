#pragma once

#include <new>
#include <stdexcept>
#include <string>

// How a failure travels in wavfx, one way for each kind:
// - A step that can fail returns its Failure: the reason in the words the user is shown,
//   empty when it did not fail; alone, or beside what the step made (Made<T>, or a
//   result that carries its `failure`). errno is put into those words at the call that
//   set it (systemError), never read later; only the whole transfers on a descriptor
//   (file_io.h), shaped as the calls they wrap, answer false and leave errno to their
//   caller.
// - Deep inside a computation, the program's own conditions are thrown as the types
//   below and caught where a step reports what became of it.
// - std::bad_alloc keeps its standard meaning: memory that cannot be had, or a sound
//   refused before it allocates because it would not fit.
// - A program ends with one of the statuses of exit_status.h.
namespace wavfx {

using Failure = std::string;

// What a step made, or why it could not make it.
template <class T> struct Made {
    T value;
    Failure failure;
};

// Samples that could not be read while a sound was processed.
struct ReadFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A setting an effect has no meaning for.
struct SettingRefused : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// A result longer than memory can count: refused as any result that cannot be held.
struct ResultTooLong : std::bad_alloc {
    const char* what() const noexcept override { return "the result would be too long to count"; }
};

} // namespace wavfx
