// The handlers of the built-in command table. Each receives the argument (the text after the
// command word with leading blanks skipped, modifiable) and the rest (the text directly after
// the command word, blanks included).
#pragma once

namespace zebsh {

using CommandHandler = void (*)(char* argument, char* rest);

// Batch processing.
void batchCommand(char* argument, char* rest);  // batch, call
void forCommand(char* argument, char* rest);
void gotoCommand(char* argument, char* rest);
void ifCommand(char* argument, char* rest);
void shiftCommand(char* argument, char* rest);
void echoCommand(char* argument, char* rest);
void pauseCommand(char* argument, char* rest);
void remCommand(char* argument, char* rest);

// Shell core.
void pathCommand(char* argument, char* rest);
void promptCommand(char* argument, char* rest);
void setCommand(char* argument, char* rest);
void exitCommand(char* argument, char* rest);

// File and system commands.
void breakCommand(char* argument, char* rest);
void changeDirectoryCommand(char* argument, char* rest);  // chdir, cd
void copyCommand(char* argument, char* rest);
void dateCommand(char* argument, char* rest);
void timeCommand(char* argument, char* rest);
void deleteCommand(char* argument, char* rest);       // del, era, erase
void deleteQueryCommand(char* argument, char* rest);  // delq, eraq
void dirCommand(char* argument, char* rest);
void makeDirectoryCommand(char* argument, char* rest);    // mkdir, md
void removeDirectoryCommand(char* argument, char* rest);  // rmdir, rd
void moreCommand(char* argument, char* rest);
void renameCommand(char* argument, char* rest);  // rename, ren
void typeCommand(char* argument, char* rest);
void verCommand(char* argument, char* rest);
void volCommand(char* argument, char* rest);
void userCommand(char* argument, char* rest);  // user, bruger
void clsCommand(char* argument, char* rest);

// Shared by DIR, TYPE and MORE: paging on a fixed screen of 24 lines by 80 columns.
// pagedNewline prints a line end; with pause set it counts the line and, when the screen is
// full, pauses.
void pagedNewline(bool pause);

}  // namespace zebsh
