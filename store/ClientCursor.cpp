/*
 * Opens a second, read-only cursor over the same clients table and seeks one client on the ID tag.
 */
#include "store/ClientCursor.h"

#include <string>

#include "engine/base/Exception.h"
#include "engine/base/MessageFormat.h"

void OpenClientCursor(TDbfDataSet& cursor, const TDbfDataSet& clients, int32_t id) {
    cursor.SetDatabaseName(clients.DatabaseName());
    cursor.SetTableName(clients.TableName());
    cursor.SetEncryptionKey(clients.EncryptionKey());
    cursor.SetIndexFiles(clients.IndexFiles());
    cursor.SetIndexName("ID");
    cursor.SetTranslateASCII(clients.TranslateASCII());
    cursor.SetReadOnly(true);
    cursor.Open();
    // The key is the decimal text of id; a failed seek raises with that id in the message.
    if (!cursor.SeekKey(std::to_string(id), true, false))
        throw Exception(FormatMessage("Не найден клиент с кодом %d", id));
}
