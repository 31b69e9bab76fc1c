#pragma once

#include <string>

// Names that a subsystem resolves below one of the program's logical folders ("Descs/",
// "Models/", "Particles/", "Missions/", "Scripts/" ...): a desc file name, a model or mission
// name. They come from data files and scripts, so they must stay inside their folder: a name
// with a ".." component, a leading separator or a drive ("C:") is refused before anything is
// opened, read or written. "FS/" remains the explicit way for a script to reach any path.
//
// Every subsystem that takes such a name checks it here, once, where the name enters (the
// desc file readers and writers do). The virtual file system itself keeps handing ".." to
// the disk (a root path such as "Models/../Descs/x.dsc" stays inside the data tree).
namespace poly {

// Throws common::failure naming the name when it leaves its folder.
void CheckNameBelowFolder(const std::wstring& name);
// The same as a test: false where CheckNameBelowFolder throws.
bool IsNameBelowFolder(const std::wstring& name);
// The same, with a log line naming the name and its folder ("Models/") before the failure: for
// names whose callers may not report a failure (a script command that only returns nothing).
void CheckNameBelowFolder(const std::wstring& name, const std::wstring& folder);

// A path of the root that stays in the game's own folders: below a mount other than "FS/"
// (any path of the machine) and "./" (the working directory), without ".." or a drive, and
// not absolute. Mission scripts name their files this way.
bool IsGameFolderPath(const std::wstring& path);
// Throws common::failure naming the path when it is not one.
void CheckGameFolderPath(const std::wstring& path);

} // namespace poly
