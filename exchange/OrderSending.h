#pragma once
// Orders and user files going to the supplier. Before the session connects,
// every non-empty order of the orders folder is archived and becomes an order
// package in the tmp folder (a small FoxPro table of its lines and a copy of
// its settings); in each attempt the packages are uploaded, the archive entry
// of each sent order is marked as sent and the order's files are removed; last,
// the user's files of the out folder are uploaded and removed.
//
// An order is never lost: until its package is on the server whole, its files
// stay in the orders folder and its archive entry stays unsent; how a sent
// order is finished, also after a crash, is in SentOrderNote.h.

class TDM;
class TExchangeProtocol;
class TSessionServices;

// Builds the packages (the tmp folder emptied first, the entries of orders
// never sent purged). An order without an ordered line is deleted; an order
// whose client is gone stays, with a result line. Raises Exception("Не
// найдено ни одного непустого заказа") when no package was built; EAbort when
// the user declines the minimum-sum question. The current client and the
// price-list selection are as before, also after a failure.
void PrepareOrders(TDM& dm, TSessionServices& session);

// Uploads every package of the tmp folder whose client exists, each order
// finished once both of its files were confirmed; a failed upload raises
// with the orders before it sent and the rest untouched.
void SendOrders(TDM& dm, TExchangeProtocol& protocol, TSessionServices& session);

// Uploads and deletes the files of the out folder.
void SendUserFiles(TDM& dm, TExchangeProtocol& protocol, TSessionServices& session);
