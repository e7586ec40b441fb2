/*
 * Gives the current machine's language, or US English without a machine.
 */
#include "platform/win32/winnls.h"

#include "platform/machine/Machine.h"

LANGID GetThreadUILanguage() {
    if (!machine::HasCurrent()) {
        return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    }
    return machine::Current().Lang().langId;
}
