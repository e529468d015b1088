// Whether LORD, running under DOS or a DOS emulator, can find a directory
// by the name the kit writes for it: every level must be an 8.3 name.
#pragma once

#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "kit/text.h"

namespace kit {

/// True when `name` is a DOS file or directory name: one to eight
/// characters, then optionally a dot and up to three more, none of them a
/// space, a control character or one of . " / \ [ ] : | < > + = ; , * ?
/// (letter case does not matter).
bool IsDosName(std::string_view name);

/// The directory levels of the DOS path `path` ("C:\DOORS\KORVANE-KIT\")
/// that are no DOS names, in order.
std::vector<Text> NonDosNames(std::string_view path);

/// The note for each level of the directories `paths` that is no DOS name
/// (each name once), in code page 437, not yet broken into lines.
std::vector<std::string> NonDosNameNotes(const std::vector<Text>& paths);

/// Writes one note at the cursor for each level of the directories `paths`
/// that is no DOS name (each name once), saying that LORD under DOS will
/// not find it: written after a program's last screen, so that the sysop
/// knows before LORD fails to start the add-on.
void NoteNonDosNames(platform::Dos& dos, const std::vector<Text>& paths);

}  // namespace kit
