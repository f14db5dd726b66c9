// The SQLCipher functions the program calls, loaded when the first of them
// is called. Loading and relocating SQLCipher and the cipher library under
// it costs about a tenth of a bare window's whole start; the program calls
// SQLCipher first on the thread that derives the bank's key, so the loading
// moves off the GUI thread, beside the building of the windows.
//
// Only the program and this file's own test link it (see core/CMakeLists.txt);
// the tools and the other tests link SQLCipher as usual. These definitions are not exported:
// SQLCipher's own calls stay inside SQLCipher.
#include <sqlite3.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

struct Functions {
    decltype(&::sqlite3_bind_blob) bind_blob = nullptr;
    decltype(&::sqlite3_bind_int) bind_int = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_text) bind_text = nullptr;
    decltype(&::sqlite3_blob_bytes) blob_bytes = nullptr;
    decltype(&::sqlite3_blob_close) blob_close = nullptr;
    decltype(&::sqlite3_blob_open) blob_open = nullptr;
    decltype(&::sqlite3_blob_read) blob_read = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_changes) changes = nullptr;
    decltype(&::sqlite3_clear_bindings) clear_bindings = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_column_blob) column_blob = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&::sqlite3_column_int) column_int = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_column_type) column_type = nullptr;
    decltype(&::sqlite3_errcode) errcode = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_key) key = nullptr;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_rekey) rekey = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
};

Functions functions;
bool loaded = false;
// Why loading failed, said as the engine's error text of a failed open.
std::string failure;
std::once_flag loading;

template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) {
        failure = std::string("SQLCipher 库 " QUIZDRAW_SQLCIPHER_LIBRARY " 里没有函数 ") + name +
                  "，它不是本程序能用的 SQLCipher。请重新安装 libsqlcipher0 软件包后再启动程序";
    }
    return function != nullptr;
}

void load()
{
    // Resolved in full now, on the loading thread, rather than call by call
    // later on whichever thread calls first.
    void* library = dlopen(QUIZDRAW_SQLCIPHER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        failure = std::string("找不到 SQLCipher 库 " QUIZDRAW_SQLCIPHER_LIBRARY "（") + (why ? why : "") +
                  "）。请安装 libsqlcipher0 软件包后再启动程序";
        return;
    }
    Functions& f = functions;
    loaded = resolve(library, "sqlite3_bind_blob", f.bind_blob) && resolve(library, "sqlite3_bind_int", f.bind_int) && resolve(library, "sqlite3_bind_int64", f.bind_int64) &&
             resolve(library, "sqlite3_bind_text", f.bind_text) &&
             resolve(library, "sqlite3_blob_bytes", f.blob_bytes) && resolve(library, "sqlite3_blob_close", f.blob_close) &&
             resolve(library, "sqlite3_blob_open", f.blob_open) && resolve(library, "sqlite3_blob_read", f.blob_read) &&
             resolve(library, "sqlite3_busy_timeout", f.busy_timeout) &&
             resolve(library, "sqlite3_changes", f.changes) &&
             resolve(library, "sqlite3_clear_bindings", f.clear_bindings) &&
             resolve(library, "sqlite3_close_v2", f.close_v2) &&
             resolve(library, "sqlite3_column_blob", f.column_blob) &&
             resolve(library, "sqlite3_column_bytes", f.column_bytes) &&
             resolve(library, "sqlite3_column_int", f.column_int) &&
             resolve(library, "sqlite3_column_int64", f.column_int64) &&
             resolve(library, "sqlite3_column_text", f.column_text) &&
             resolve(library, "sqlite3_column_type", f.column_type) &&
             resolve(library, "sqlite3_errcode", f.errcode) && resolve(library, "sqlite3_errmsg", f.errmsg) &&
             resolve(library, "sqlite3_errstr", f.errstr) && resolve(library, "sqlite3_exec", f.exec) &&
             resolve(library, "sqlite3_finalize", f.finalize) &&
             resolve(library, "sqlite3_get_autocommit", f.get_autocommit) && resolve(library, "sqlite3_key", f.key) &&
             resolve(library, "sqlite3_last_insert_rowid", f.last_insert_rowid) &&
             resolve(library, "sqlite3_open_v2", f.open_v2) && resolve(library, "sqlite3_prepare_v2", f.prepare_v2) &&
             resolve(library, "sqlite3_rekey", f.rekey) && resolve(library, "sqlite3_reset", f.reset) &&
             resolve(library, "sqlite3_step", f.step);
}

bool available()
{
    std::call_once(loading, load);
    return loaded;
}

// Every other function takes a handle that only an open, and so a loaded
// library, can have given.
const Functions& required()
{
    if (!available()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        std::abort();
    }
    return functions;
}

} // namespace

extern "C" {

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs)
{
    if (!available()) {
        *db = nullptr;
        return SQLITE_CANTOPEN;
    }
    return functions.open_v2(filename, db, flags, vfs);
}

// A failed open asks for the engine's text of its code: the text says then
// why there is no engine.
const char* sqlite3_errstr(int code)
{
    return available() ? functions.errstr(code) : failure.c_str();
}

const char* sqlite3_errmsg(sqlite3* db)
{
    return available() ? functions.errmsg(db) : failure.c_str();
}

int sqlite3_close_v2(sqlite3* db)
{
    return db ? required().close_v2(db) : SQLITE_OK;
}

int sqlite3_finalize(sqlite3_stmt* statement)
{
    return statement ? required().finalize(statement) : SQLITE_OK;
}

int sqlite3_bind_blob(sqlite3_stmt* s, int i, const void* data, int n, void (*destructor)(void*))
{
    return required().bind_blob(s, i, data, n, destructor);
}
int sqlite3_blob_bytes(sqlite3_blob* b) { return required().blob_bytes(b); }
int sqlite3_blob_close(sqlite3_blob* b) { return b ? required().blob_close(b) : SQLITE_OK; }
int sqlite3_blob_open(sqlite3* db, const char* schema, const char* table, const char* column, sqlite3_int64 row,
                      int flags, sqlite3_blob** blob)
{
    return required().blob_open(db, schema, table, column, row, flags, blob);
}
int sqlite3_blob_read(sqlite3_blob* b, void* data, int n, int offset) { return required().blob_read(b, data, n, offset); }
int sqlite3_bind_int(sqlite3_stmt* s, int i, int v) { return required().bind_int(s, i, v); }
int sqlite3_bind_int64(sqlite3_stmt* s, int i, sqlite3_int64 v) { return required().bind_int64(s, i, v); }
int sqlite3_bind_text(sqlite3_stmt* s, int i, const char* text, int n, void (*destructor)(void*))
{
    return required().bind_text(s, i, text, n, destructor);
}
int sqlite3_busy_timeout(sqlite3* db, int ms) { return required().busy_timeout(db, ms); }
int sqlite3_changes(sqlite3* db) { return required().changes(db); }
int sqlite3_clear_bindings(sqlite3_stmt* s) { return required().clear_bindings(s); }
const void* sqlite3_column_blob(sqlite3_stmt* s, int i) { return required().column_blob(s, i); }
int sqlite3_column_bytes(sqlite3_stmt* s, int i) { return required().column_bytes(s, i); }
int sqlite3_column_int(sqlite3_stmt* s, int i) { return required().column_int(s, i); }
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* s, int i) { return required().column_int64(s, i); }
const unsigned char* sqlite3_column_text(sqlite3_stmt* s, int i) { return required().column_text(s, i); }
int sqlite3_column_type(sqlite3_stmt* s, int i) { return required().column_type(s, i); }
int sqlite3_errcode(sqlite3* db) { return required().errcode(db); }
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                 char** error)
{
    return required().exec(db, sql, callback, argument, error);
}
int sqlite3_get_autocommit(sqlite3* db) { return required().get_autocommit(db); }
int sqlite3_key(sqlite3* db, const void* key, int n) { return required().key(db, key, n); }
sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* db) { return required().last_insert_rowid(db); }
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int n, sqlite3_stmt** statement, const char** tail)
{
    return required().prepare_v2(db, sql, n, statement, tail);
}
int sqlite3_rekey(sqlite3* db, const void* key, int n) { return required().rekey(db, key, n); }
int sqlite3_reset(sqlite3_stmt* s) { return required().reset(s); }
int sqlite3_step(sqlite3_stmt* s) { return required().step(s); }

} // extern "C"
