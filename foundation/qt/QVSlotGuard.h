// The guard that every slot and event handler runs its work under. Qt's event
// loop cannot carry an exception: one that reaches it ends the program. So an
// action that fails ends there, as the application's exception handler says:
// EAbort ends it silently, any other exception shows its message in an error
// dialog (through the host's message dialog), and the program keeps running.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

// Shows (or drops) the exception as described above; never throws.
void HandleActionException(std::exception_ptr error) noexcept;

// Runs work and hands an exception that ends it to handle; true when the work
// ran to its end.
template <class F> bool RunHandled(F &&work, void (*handle)(std::exception_ptr) noexcept) noexcept {
  try {
    std::forward<F>(work)();
    return true;
  } catch (...) {
    handle(std::current_exception());
    return false;
  }
}

// Runs work under the guard; false when an exception ended it.
template <class F> bool Guarded(F &&work) noexcept {
  return RunHandled(std::forward<F>(work), HandleActionException);
}

// For painting: a dialog shown from a paint event would only be painted over
// and raised again, so the failure is written to standard error instead and
// the rest of the picture is skipped.
void ReportPaintException(std::exception_ptr error) noexcept;
template <class F> bool GuardedQuietly(F &&work) noexcept {
  return RunHandled(std::forward<F>(work), ReportPaintException);
}

// Calls a slot with all of the signal's arguments, or with none when it takes
// none (outside the lambdas below: clang checks both branches of an
// if constexpr inside a generic lambda's nested lambda).
template <class F, class... A> void CallSlot(F &work, A &&...args) {
  if constexpr (std::is_invocable_v<F &, A...>)
    work(std::forward<A>(args)...);
  else
    work();
}

// Wraps a slot for connect(): GuardSlot([this] { Save(); }).
template <class F> auto GuardSlot(F work) {
  return [work = std::move(work)](auto &&...args) mutable noexcept {
    Guarded([&] { CallSlot(work, std::forward<decltype(args)>(args)...); });
  };
}
