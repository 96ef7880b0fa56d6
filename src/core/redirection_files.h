// The files behind a redirection. Standard input and output are always DOS handles: a file on
// a ZEB drive, which only the shell's own file layer reaches, is stood in for by a host file
// made with 5Ah (the host keeps such files of a ZEB drive in a directory of its own). Input
// from a ZEB file is copied into it before the command runs; output for a ZEB file is added to
// the ZEB file when the redirection ends. Pipe files are made the same way, in the root of the
// current drive, so they too are DOS files whatever the drive holds.
//
// Each opener returns a DOS handle or an ErrorCode, and notes in record at once any file it
// made, so that the file goes when the redirection ends however the command ends.
#pragma once

#include "fs/file_access.h"
#include "shell/redirection_state.h"

namespace zebsh {

FileHandle openInputFile(const char* name, RedirectedHandle& record);
FileHandle openOutputFile(const char* name, bool append, RedirectedHandle& record);
FileHandle createPipeFile(RedirectedHandle& record);
FileHandle openPipeInput(const char* pipeFile);
// Deletes a file the shell made; a file already gone is no error.
void deleteMadeFile(const char* name);
// Adds the host file standing for a ZEB file to that file, then deletes it. A failure (the
// file gone meanwhile, a full disk) prints its message on a line of its own.
void finishZebOutput(const RedirectedHandle& record);

}  // namespace zebsh
