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

// Runs work; true when it ran to its end, false when it ended by an exception
// that was handled.
template <class F> bool Guarded(F &&work) noexcept {
  try {
    std::forward<F>(work)();
    return true;
  } catch (...) {
    HandleActionException(std::current_exception());
    return false;
  }
}

// Wraps a slot for connect(): GuardSlot([this] { Save(); }). The slot takes
// all of the signal's arguments or none of them.
template <class F> auto GuardSlot(F work) {
  return [work = std::move(work)](auto &&...args) mutable noexcept {
    Guarded([&] {
      if constexpr (std::is_invocable_v<F &, decltype(args)...>)
        work(std::forward<decltype(args)>(args)...);
      else
        work();
    });
  };
}
