/*
 * Looks up dialogs, menus, strings, bitmaps and icons by ID and language. Each finder searches the
 * table in force, a test's table on the current machine or else the program's own, and returns a
 * pointer into that table, or null when no entry has the ID.
 */
#include "platform/win32/restable.h"

#include "platform/machine/Machine.h"

namespace win32::res {

namespace {

// A table a test put in place of the program's own, for the program on one machine only.
struct InstalledTable {
    const Table* pTable = nullptr;
};

const Table& Resources() {
    if (machine::HasCurrent()) {
        const Table* installed = machine::Current().Extension<InstalledTable>().pTable;
        if (installed != nullptr) {
            return *installed;
        }
    }
    return ProgramResources();
}

// The exact language, then neutral, then English, then whichever language has it.
template <class Entry> const Entry* Pick(const std::vector<Entry>& entries, UINT id, WORD lang) {
    // The language loop is the outer one, so a better language wins wherever its entry stands in
    // the table; table order decides only between entries equal in ID and language.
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

// Keeps just the pointer, so the table has to outlive its use; null puts the program's own table
// back.
void SetResourcesForTest(const Table* table) {
    machine::Current().Extension<InstalledTable>().pTable = table;
}

} // namespace win32::res
