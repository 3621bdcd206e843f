// The command line's answers: what the program prints and ends with (--records, --share), and
// the replay it is asked to start with (--replay), all settled before anything starts.
#pragma once

// Answers what `argv` asks of the program before it starts, saying on stderr after `program`
// what goes wrong: "--records" and "--share [FILE]" (with "--page URL") print and end, each
// "--replay FILE" is read and prepared (prepareReplay). Returns the exit status when the
// program ends here (2 for a replay that cannot be played), or -1 for it to start.
int answerCommandLine(const char* program, int argc, char** argv);

// Reads and checks the replay file at `path` (or the link or bare code it is instead, when no
// such file is there) and has the program start by playing it (instead of the logo), then go on
// to the title. A file that cannot be played, a damaged link or an empty name gets one line on
// stderr after `program`, and 0 back; nothing else is touched.
int prepareReplay(const char* program, const char* path);

// Prints the link (`page`, "#r=", the code) of the replay file `file`, or with NULL of the
// stage's kept replay, on stdout; with no page (NULL or "") the code alone, and on stderr how
// it becomes a link. Returns 0; 1 after saying on stderr that the stage has no record yet, or
// a record without a replay; 2 after saying what of `file` cannot be read.
int printShareLinks(const char* program, const char* file, const char* page);

// --records: the stage's record and whether the game that set it can be watched. The files are
// only read, so a copy playing meanwhile is left alone. Returns 0.
int printRecords();

// The code of the link to the stored record's game, or NULL when none can be read. The file is
// read beside the replay buffer, which a game may be recording into meanwhile.
const char* storedRecordCode();
