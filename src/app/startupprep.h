#pragma once

#include "db/dbfilecheck.h"

#include <QPair>
#include <QString>
#include <QVector>

// Start-up step, first of all: raises the process's soft limit of open files to its hard
// limit, so the program's own caps (node links, stream clients, plan threads) do not meet
// a desktop's common default of 1,024; one log line when even the hard limit is below what
// they may need.
void raiseDescriptorLimit();

// Start-up step, before the pages read the live database files: makes the client's indexes
// that files lack (an older build's or another tool's file, a restore) on a thread of its
// own while a small window says the database is being prepared and the GUI thread keeps
// answering; returns once they are made or could not be. Nothing shows when none is lacking.
void makeIndexesAside(const QVector<QPair<QString, SQLiteDB::DbSchema>> &files);
// The same for the main and the log database files.
void makeLiveIndexesAside();
