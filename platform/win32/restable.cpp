/*
 * Finds a dialog, menu, string, bitmap or icon by number and language. Each lookup takes the table
 * in force, lets Pick choose an entry and returns a pointer to the value inside it, or null when
 * no entry has the number. The pointers refer into the table, so they are good only while it lives
 * unchanged.
 */
#include "platform/win32/restable.h"

namespace win32::res {

namespace {

const Table* g_pTestTable = nullptr;

const Table& Resources() {
    return g_pTestTable != nullptr ? *g_pTestTable : ProgramResources();
}

// The exact language, then neutral, then English, then whichever language has it.
template <class Entry> const Entry* Pick(const std::vector<Entry>& entries, UINT id, WORD lang) {
    // The language is the outer loop, so preference beats table order: asked for 1028, an English
    // entry listed first still loses to a neutral one.
    for (WORD wanted : {lang, kLangNeutral, kLangEnglish}) {
        for (const Entry& entry : entries) {
            if (entry.id == id && entry.lang == wanted) {
                return &entry;
            }
        }
    }
    for (const Entry& entry : entries) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

template <class Entry> auto ValueOf(const Entry* entry) -> decltype(&entry->value) {
    return entry != nullptr ? &entry->value : nullptr;
}

} // namespace

const DialogTemplate* FindDialog(UINT id, WORD lang) {
    return ValueOf(Pick(Resources().dialogs, id, lang));
}

const MenuTemplate* FindMenu(UINT id, WORD lang) {
    return ValueOf(Pick(Resources().menus, id, lang));
}

const std::string* FindString(UINT id, WORD lang) {
    return ValueOf(Pick(Resources().strings, id, lang));
}

const BinaryResource* FindBitmap(UINT id, WORD lang) {
    return ValueOf(Pick(Resources().bitmaps, id, lang));
}

const BinaryResource* FindIcon(UINT id, WORD lang) {
    return ValueOf(Pick(Resources().icons, id, lang));
}

void SetResourcesForTest(const Table* table) {
    g_pTestTable = table;
}

} // namespace win32::res
