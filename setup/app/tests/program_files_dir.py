#!/usr/bin/env python3
"""Sets the machine registry's ProgramFilesDir in a registry store of our own.

    program_files_dir.py MACHINE_DB FOLDER

The tests and benchmarks point it into a folder that cannot be written, so
that setup moves <pf> to ~/.local/opt/ as it does for a user who is not root
(and never touches the real /opt/).
"""
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript(
    "CREATE TABLE IF NOT EXISTS keys(hive INTEGER NOT NULL, path_lc TEXT NOT NULL,"
    " parent_lc TEXT NOT NULL, name TEXT NOT NULL, PRIMARY KEY(hive, path_lc)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(hive, parent_lc);"
    "CREATE TABLE IF NOT EXISTS vals(hive INTEGER NOT NULL, key_lc TEXT NOT NULL,"
    " name_lc TEXT NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " PRIMARY KEY(hive, key_lc, name_lc)) WITHOUT ROWID;")
chain = ["Software", "Microsoft", "Windows", "CurrentVersion"]
for i in range(len(chain)):
    path = "\\".join(chain[: i + 1])
    parent = "\\".join(chain[:i])
    db.execute("INSERT OR IGNORE INTO keys VALUES (2, ?, ?, ?)", (path.lower(), parent.lower(), chain[i]))
db.execute("INSERT OR REPLACE INTO vals VALUES (2, ?, 'programfilesdir', 'ProgramFilesDir', 1, ?)",
           ("software\\microsoft\\windows\\currentversion", sys.argv[2].encode() + b"\0"))
db.commit()
