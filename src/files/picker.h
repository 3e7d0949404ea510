// The file picker: a folder shown as a full-screen grid of names, walking drives and folders,
// choosing a file to load or marking files for batch printing, file information, delete, the
// list of files with their comments and the text search over them. The list itself and the
// marks are in files/filelist.h.
#pragma once
#include <string>
#include <string_view>

#include "files/filelist.h"
#include "platform/text.h"

namespace files {

enum PickerResult : int {
  kPickDrives = 0,   // a drive was chosen (or not): the caller shows the picker again
  kPickParent = 1,   // DefaultFolder is now the parent folder
  kPickFolder = 2,   // DefaultFolder is now the chosen folder
  kPickFile = 3,     // CurrentPath, CurrentName and FileExtension name the chosen file
  kPickNothing = 5,  // Esc or the leave cell
};

// One pass of the picker over DefaultFolder and FileFilter; callers repeat it while it walks.
// In markMode Enter toggles the mark of a file instead of choosing it, in the comment list too.
int FilePicker(bool markMode);
// The picker for the binary import, on folder (changed in place) and mask. The path of the
// chosen file, or empty: leave is then set when the user left (Esc or the leave cell) and clear
// when the picker only walked to another folder or drive.
std::string ImportPicker(platform::CutText<79>& folder, std::string_view mask, bool& leave);

// Reads folder + "*.*" for the folders and folder + mask + FileExtension for the files, sorts
// the files and shows the page ListPage. A folder that cannot be read is reported; the list then
// holds only the drives and parent entries.
void RefreshFileList(std::string_view folder, std::string_view mask);
void ReadFolder(std::string_view folder, std::string_view mask);
void SortFiles();
void ShowFileList(std::string_view folder, std::string_view mask, int page);

// The drive list; Enter makes the chosen drive's root the folder.
void DriveList(platform::CutText<79>& folder);
// DiskLabel for the drive of folder (DefaultFolder when empty); "No label" when it has none.
void ReadDiskLabel(std::string_view folder = {});
void FileInfoWindow(std::string_view path);
// Asks, deletes folder + name and shows the list again (marks of the other files kept).
void DeleteListedFile(std::string_view folder, std::string_view name);

// The files of DefaultFolder + FileFilter with their file comments, 17 at a time, only those
// whose comment holds searchText when it is not empty. True when a file was chosen: CurrentPath
// names it.
bool CommentList(std::string_view searchText);
// Asks for a text, lists the files whose comment holds it and loads the one chosen (after the
// save warning). True when a file was loaded.
bool TextSearch();

}  // namespace files
