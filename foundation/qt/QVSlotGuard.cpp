// What the guard does with the exception that ended an action.
#include "foundation/qt/QVSlotGuard.h"

#include "foundation/QVSysUtils.h"

#include <cstdio>
#include <new>
#include <stdexcept>

void HandleActionException(std::exception_ptr error) noexcept {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const EAbort &) {
    return;
  } catch (const std::bad_alloc &) {
    message = "Out of memory";
  } catch (const std::exception &e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error";
  }
  try {
    MessageDialog(message, "", mtError, MsgButtons(TQVButtonSet::OK), 0);
  } catch (...) {
    // The dialog itself failed (no memory, say): the message must still not
    // be lost, and nothing may leave this function.
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

void ReportPaintException(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "painting failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "painting failed\n");
  }
}
