/* Copies a bank into SQLCipher 4's own layout, as a program that leaves
 * SQLCipher 4 at its defaults would write it. Build against SQLCipher 4.
 * Usage: sqlcipher4-layout SOURCE TARGET (password from QUIZDRAW_BANK_PASSWORD,
 * default 640215). */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Takes the message from the connection; db is null when SQLite could not even allocate the
   handle, and then there is nothing to ask. The result is main's exit status. */
static int fail(sqlite3* db, const char* what)
{
    fprintf(stderr, "sqlcipher4-layout: %s: %s\n", what, db ? sqlite3_errmsg(db) : "out of memory");
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: sqlcipher4-layout SOURCE TARGET\n");
        return 2;
    }
    const char* password = getenv("QUIZDRAW_BANK_PASSWORD");
    if (!password || !*password)
        password = "640215";
    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, NULL) != SQLITE_OK)
        return fail(db, "open source");
    /* The key and then the version 3 settings must be in place before the first page is read,
       since that read derives the cipher key from both. */
    sqlite3_key(db, password, (int)strlen(password));
    if (sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", NULL, NULL, NULL) != SQLITE_OK)
        return fail(db, "source settings");
    sqlite3_stmt* attach = NULL;
    if (sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS target KEY ?2", -1, &attach, NULL) != SQLITE_OK)
        return fail(db, "attach");
    /* Bound as parameters, so quotes in the path or password need no escaping. SQLITE_STATIC holds
       because both texts outlive the statement. */
    sqlite3_bind_text(attach, 1, argv[2], -1, SQLITE_STATIC);
    sqlite3_bind_text(attach, 2, password, -1, SQLITE_STATIC);
    if (sqlite3_step(attach) != SQLITE_DONE)
        return fail(db, "attach target");
    sqlite3_finalize(attach);
    /* The target gets its version 4 settings before the export writes its first page. */
    if (sqlite3_exec(db,
                     "PRAGMA target.cipher_compatibility = 4; SELECT sqlcipher_export('target');"
                     "DETACH DATABASE target;",
                     NULL, NULL, NULL)
        != SQLITE_OK)
        return fail(db, "export");
    sqlite3_close(db);
    return 0;
}
