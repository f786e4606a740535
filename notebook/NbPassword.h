// The password of a notebook kept in several data files (the organizer's
// diary, notes, address book and album): whether the files need one, whether
// a password opens them, and changing it all at once or not at all.
//
// The change is made in two steps. First every file is read under the old
// password and written under the new one beside itself ("diary.dat.pwnew");
// nothing of the notebook has changed until all of them are complete. Then
// each file is kept under a second name ("diary.dat.pwold", a hard link) and
// its new copy renamed over it; when a rename fails the files already done
// are put back, and when all are done the old copies are removed. A change
// cut off by a crash or a power loss is finished by NbRecoverPasswordChange:
// while any new copy is still waiting the old copies are put back, so the
// notebook is again wholly under the old password; when every file was
// replaced and only old copies remain, they are removed, and the notebook is
// wholly under the new one. A file that is a link is changed where it points.
#pragma once

#include "notebook/NbCrypt.h"

#include <string>
#include <string_view>
#include <vector>

// The password a notebook's files are read and written with, and the cipher
// it writes (reading recognises the cipher of each file by itself).
struct TNbPassword {
  std::string Text; // empty: the files are written plain
  TNbCipher Cipher = TNbCipher::Legacy;
};

// Whether any of the files exists with text that is not plain: the notebook
// asks for a password before it can be read.
bool NbAnyFileEnciphered(const std::vector<std::string> &paths);

// The cipher of the first enciphered file; Legacy when none is.
TNbCipher NbFilesCipher(const std::vector<std::string> &paths);

// Raises ENbDataCrypt (or ENbDataDamaged where the cipher tells) for the first
// file that the password does not open; missing and empty files pass.
void NbCheckFilesPassword(const std::vector<std::string> &paths, std::string_view password);

// Rewrites every existing file of the notebook under `to` (empty: plain) in
// `cipher`, as described above. Raises what reading under `from` raises (no
// file is then changed) and the write errors of the file layer (every file is
// then as it was).
void NbChangeFilesPassword(const std::vector<std::string> &paths, std::string_view from,
                           std::string_view to, TNbCipher cipher);

// What NbRecoverPasswordChange found.
enum class TNbPasswordRecovery {
  Nothing,   // no change was interrupted
  PutBack,   // the files are again under the old password
  Completed, // every file had been replaced: the new password holds
};

// Finishes what an interrupted change left, as described above, and removes
// the new copies (and their temporary files) that are left.
TNbPasswordRecovery NbRecoverPasswordChange(const std::vector<std::string> &paths);
