// Tests of the descriptor owner: who closes what, and when.
#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <utility>

namespace {

using qvos::TUniqueFd;

bool IsOpen(int fd) {
  // fcntl fails with EBADF only for a number that is not open; any other outcome counts as open.
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

int OpenNull() {
  // O_CLOEXEC keeps these descriptors out of any program the process starts.
  return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, WhoClosesWhat) {
  struct Case {
    const char *name;
    std::function<void(int a, int b)> act; // a and b are two open descriptors
    // The expected state of a and b after act has run and every owner in it has gone.
    bool aOpenAfter, bOpenAfter;
  };
  const Case cases[] = {
      {"the owner closes when it goes", [](int a, int) { TUniqueFd owner(a); }, false, true},
      {"release gives the descriptor up",
       [](int a, int) {
         TUniqueFd owner(a);
         EXPECT_EQ(owner.Release(), a);
         // After Release the owner holds -1, so its destructor closes nothing and a stays open for
         // the loop to close.
         EXPECT_EQ(owner.Get(), -1);
       },
       true, true},
      {"reset closes the old and takes the new",
       [](int a, int b) {
         TUniqueFd owner(a);
         owner.Reset(b);
         EXPECT_FALSE(IsOpen(a));
         EXPECT_EQ(owner.Get(), b);
       },
       false, false},
      {"a move hands the descriptor over",
       [](int a, int) {
         TUniqueFd first(a);
         {
           TUniqueFd second(std::move(first));
           EXPECT_EQ(first.Get(), -1); // NOLINT(bugprone-use-after-move): checked on purpose
           EXPECT_EQ(second.Get(), a);
           EXPECT_TRUE(IsOpen(a));
         }
         // The descriptor is closed when second leaves the inner scope; the moved-from first holds
         // -1 and closes nothing.
         EXPECT_FALSE(IsOpen(a));
       },
       false, true},
      {"move assignment closes what the target held",
       [](int a, int b) {
         TUniqueFd source(a), target(b);
         target = std::move(source);
         EXPECT_FALSE(IsOpen(b));
         EXPECT_EQ(target.Get(), a);
       },
       false, false},
      {"moving onto itself keeps the descriptor",
       [](int a, int) {
         TUniqueFd owner(a);
         TUniqueFd &same = owner;
         // A move onto itself must neither close the descriptor nor drop it; the destructor still
         // closes it at the end of the case.
         owner = std::move(same);
         EXPECT_EQ(owner.Get(), a);
         EXPECT_TRUE(IsOpen(a));
       },
       false, true},
  };
  for (const Case &c : cases) {
    const int a = OpenNull(), b = OpenNull();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    c.act(a, b);
    EXPECT_EQ(IsOpen(a), c.aOpenAfter) << c.name;
    EXPECT_EQ(IsOpen(b), c.bOpenAfter) << c.name;
    // Closing what a case left open keeps each case from leaking into the next one's numbers.
    if (IsOpen(a)) ::close(a);
    if (IsOpen(b)) ::close(b);
  }
}

TEST(UniqueFd, CloseReportsTheErrorOnceAndIsNotRetried) {
  const int fd = OpenNull();
  ASSERT_GE(fd, 0);
  TUniqueFd owner(fd);
  EXPECT_EQ(owner.Close(), 0);
  EXPECT_FALSE(owner.Valid());
  EXPECT_FALSE(IsOpen(fd));
  EXPECT_EQ(owner.Close(), 0); // nothing held any more

  // A descriptor that someone else already closed: close's error comes back,
  // and the owner lets go of the number instead of closing it again later.
  const int stale = OpenNull();
  ASSERT_GE(stale, 0);
  TUniqueFd wrong(stale);
  ASSERT_EQ(::close(stale), 0);
  // Close returns close's errno instead of 0, and the owner forgets the number either way, so no
  // later close hits a number that may have been reused.
  EXPECT_EQ(wrong.Close(), EBADF);
  EXPECT_EQ(wrong.Get(), -1);
}

} // namespace
