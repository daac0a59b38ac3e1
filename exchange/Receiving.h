#pragma once
// The receiving steps of one exchange attempt, and the unpacking after it.
//
// Every transfer goes through TExchangeProtocol::GetFileIfNewer, so with the
// resume switch on only new or changed files travel and a broken transfer is
// continued. Received files land in the data folder's "in" subfolder and are
// noted in the unpack list; the archives among them are unpacked once the
// connection is closed (UnpackReceivedFiles).
//
// The steps, in the order the session runs them:
//   ReceiveControlInformation  every attempt, first
//   CheckProgramUpdate         every attempt, after the orders are sent
//   ReceivePriceLists          action 1
//   ReceivePictures, ReceiveDescriptions   action 2
//   ReceiveRequestedFiles      every attempt
// Failures raise Exception with the texts the user sees.

#include <filesystem>
#include <functional>
#include <string>

#include "common/PlainFileName.h"
#include "exchange/ExchangeLists.h"

class TDM;
class TExchangeProtocol;
class TProgressPort;
class TSessionServices;

struct TReceiveContext {
    TDM& dm;
    TSessionServices& session;
    TExchangeLists& lists;
    TProgramRunFlags& flags;
    // The connection of the attempt (not needed for unpacking).
    TExchangeProtocol* protocol = nullptr;
};

// PARAMS from "info/params.inf" ("Не удалось соединиться с сервером" when the
// server has none or does not answer), CLIENTS from "info/clients.inf" and
// from each client's own file "info/<ID>.inf"; with PARAMS.AUTHORIZE a client
// without its own file, or whose PASSWORD differs from the file's "Password"
// (letter case counts), is refused with EAutorizeError "Клиент <NAME> не
// авторизован". The GET_FILE values join the requested files.
void ReceiveControlInformation(TReceiveContext& context);

// The version text of a program version: its first three numbers written one
// after another ("3.5.7.0" gives "357").
// True when programVersion sorts before PARAMS.VERSION in plain character
// order ("357" before "36") and the server's "in/update.deb" came with a
// signature "in/update.deb.sig" that holds against the supplier's key
// (UpdateKey.h): the package is then in the data folder (fetched unless
// unchanged) with its signature beside it, and the result line "Получено
// обновление программы" is added. An update that is offered but missing,
// unsigned, too large, signed by another key, or that the installation has no
// key for, is never kept: a result line naming the file says why, the result
// is false and the session goes on.
bool CheckProgramUpdate(TReceiveContext& context, const std::string& programVersion);

// The current client's price lists (CLIENTS.PRICENAMES) from "prices"; true
// when at least one was transferred. A price-list name without an extension
// names its archive with ".zip" (or ".rar" when the server has only that).
bool ReceivePriceLists(TReceiveContext& context);

// Every file of the server's "images" folder.
void ReceivePictures(TReceiveContext& context);

// "prices/info.zip", else "prices/info.rar"; true when transferred. When the
// server has neither, the descriptions table (info.dbf, .fpt, .cdx) goes.
bool ReceiveDescriptions(TReceiveContext& context);

// The requested files from "in"; they stay there as they came.
void ReceiveRequestedFiles(TReceiveContext& context);

// Unpacks the ZIP and RAR archives of the unpack list and those an earlier
// session received whole but never unpacked (other files stay in "in") with
// FILTERS and TYPES closed, then rebuilds the supplier tables' tags (FILTERS
// "id", TYPES "type", INFO "id") when a price list or descriptions came, and
// reloads the filter list. Each archive goes into place only when every entry
// may go where it lands (ArchiveDestinations.h) and every supplier table in it
// passes its check (store/SupplierTableCheck.h); a refused archive leaves the
// old files, gets a result line naming the entry or the table and field, and
// its copy is deleted so that a corrected one is fetched next time. A damaged
// archive fails the attempt (its copy deleted too). The cancel check is the
// session's; progress goes to `progress`.
void UnpackReceivedFiles(TReceiveContext& context, TProgressPort& progress,
                         const std::function<bool()>& cancelled);

// Fetches `name` of the server folder `dir` into "in" and says whether it is
// to be unpacked: an archive is fetched under a received note
// (ReceivedNotes.h), so one that came whole in an earlier session but was
// never unpacked is unpacked now although nothing travelled. `transferred`
// tells whether the file travelled in this call. Other files: true when
// transferred.
bool FetchReceivedFile(TReceiveContext& context, const std::string& dir,
                       const std::string& statusText, const std::string& name, TUnpackKind kind,
                       bool& transferred);

// A name the server gave that can be a file of the "in" folder: the rule for
// outside names (common/PlainFileName.h), and not the received notes' folder.
bool IsReceivableName(const std::string& name);
