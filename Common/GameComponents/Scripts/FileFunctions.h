#pragma once
// The file globals of the utility set: listing and testing files of the virtual file system.
//
// The console's own state reaches every mount ("FS/" names any path: its scripts are the
// user's). A restricted state runs a mission's script, which came with someone else's data: it
// reaches only the game's folders (poly::IsGameFolderPath), never "FS/", "./", ".." nor an
// absolute path.

class Lua;

namespace scripts {

// EnumerateFiles ([folder], [prefix]): a table (keys 1 … n) of the files below the folder of
// the root, sub-folders included, each name preceded by prefix and "/" when a prefix is given;
// without a folder, every file of the root. A folder that cannot be opened, or one a restricted
// state may not reach, is reported through "_ALERT" and gives no result. Without a folder a
// restricted state walks every mount but "FS/" and "./".
int EnumerateFiles(Lua& lua);

// IsFileExists (path, [folder]): whether the path names a file, of the folder of the root when
// one is given, else of the root. No result without a path, for an empty path or an empty
// folder. In a restricted state a folder and path that leave the game's folders, taken
// together, answer false.
int IsFileExists(Lua& lua);

} // namespace scripts
