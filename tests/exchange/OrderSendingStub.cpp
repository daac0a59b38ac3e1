// Stand-ins for order sending until it joins this branch.
#include "common/Exceptions.h"
#include "exchange/OrderSending.h"

void PrepareOrders(TDM&, TSessionServices&) {
    throw Exception("Не найдено ни одного непустого заказа");
}
void SendOrders(TDM&, TExchangeProtocol&, TSessionServices&) {}
void SendUserFiles(TDM&, TExchangeProtocol&, TSessionServices&) {}
