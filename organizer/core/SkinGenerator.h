// Where the organizer finds the skin generator and how it starts it.
//
// The generator is the program "pwskin3" in the program directory. When it is
// not there, the installer may have recorded its folder in the current user's
// "Software\Quorvane\Install\" value "Quorvane Penwick Skin Generator 3.x"; the
// program is then that folder's "pwskin3". It gets the program directory as
// its one argument and as its working directory, and runs on its own: the
// organizer does not wait for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

inline constexpr char kPwSkinGenValue[] = "Quorvane Penwick Skin Generator 3.x";
inline constexpr char kPwSkinGenFile[] = "pwskin3";

// The generator's program, "" when neither the program directory nor the
// recorded folder holds it. Registry failures count as "not recorded".
std::string FindSkinGenerator(const std::string &programDir);

// Starts program detached with args in workDir; true when it started.
using TPwRunInFolder = std::function<bool(
    const std::string &program, const std::vector<std::string> &args, const std::string &workDir)>;

// Starts the generator found for programDir; false (nothing started) when
// there is none or it did not start. An empty run is the platform's detached
// start.
bool RunSkinGenerator(const std::string &programDir, const TPwRunInFolder &run = {});
