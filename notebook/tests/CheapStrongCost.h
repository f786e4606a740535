// The cheapest password hash for the strong cipher while a test runs (the real
// one takes half a second per key), with an empty key cache before and after.
#pragma once

#include "notebook/NbCrypt.h"
#include "notebook/NbStrongCipher.h"

// Argon2id's smallest cost: one pass over 8 KiB.
inline constexpr TNbStrongCost kCheapStrongCost{1, 8};

class TCheapStrongCost {
public:
  TCheapStrongCost() : saved_(NbStrongCipherCost()) {
    NbSetStrongCipherCostForTests(kCheapStrongCost);
    NbForgetDerivedKeys();
  }
  ~TCheapStrongCost() {
    NbSetStrongCipherCostForTests(saved_);
    NbForgetDerivedKeys();
  }
  TCheapStrongCost(const TCheapStrongCost &) = delete;
  TCheapStrongCost &operator=(const TCheapStrongCost &) = delete;

private:
  TNbStrongCost saved_;
};
