// Where the program's data folder is read from. Started anywhere inside the checkout it was built from,
// the program reads the checkout's data/ (some of the checkout's folders hold a data folder of their
// own, the tests' for one). Elsewhere the working directory comes first whenever it holds a `data`
// folder, whole or broken, so a copy of the data there is what the program reads; otherwise the data
// next to the executable: the installed share folder, else the checkout's. The folders are never mixed:
// a file missing from the chosen one is missing.
#pragma once

#include <string>
#include <vector>

namespace kit::sys {

// `path` as the program opens it: a relative path under "data/" is taken from the folder chosen now for
// the current working directory; every other path stays as it is.
std::string dataPath(const std::string& path);

// The choice for a program working in `workingDir`: `checkout` when the working directory lies inside it,
// else "" (the working directory itself) when that holds a `data` folder, else the first of `fallbacks`
// that holds one, else "" (so that messages name the files as the program asked for them).
std::string chooseDataBase(const std::string& workingDir, const std::string& checkout,
                           const std::vector<std::string>& fallbacks);

} // namespace kit::sys
