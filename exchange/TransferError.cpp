/*
 * Turns a failed libcurl transfer into a Russian message for the user and a technical line for the
 * log. TransferFailureText switches on the stored libcurl result code, groups related codes under
 * one message and fills in the host. For a refused server certificate it passes the stored OpenSSL
 * verification result to CertificateText. TransferFailureLogText keeps the raw numbers, together
 * with libcurl's own text and OpenSSL's description of the certificate check.
 */
#include "exchange/TransferError.h"

#include <curl/curl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace {

// Why a server certificate was refused.
std::string CertificateText(long check, const std::string& host) {
    // check is an OpenSSL X509_V_* verification result; only expiry, not-yet-valid, revocation and
    // name problems get their own text.
    switch (check) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return "Срок действия сертификата сервера " + host + " истек.";
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return "Сертификат сервера " + host + " еще не действует.";
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            // libcurl compares the name itself once OpenSSL found the chain
            // good, and tells a mismatch as "unspecified".
            return "Сертификат сервера выдан для другого адреса, а не для " + host + ".";
        case X509_V_ERR_CERT_REVOKED:
            return "Сертификат сервера " + host + " отозван.";
        // Every other verification result, such as an unknown or self-signed issuer, ends here,
        // hence the hint about placing server.crt in the openssl folder.
        default:
            return "Сертификат сервера " + host +
                   " не заслуживает доверия: он выдан неизвестным центром сертификации "
                   "(сертификат сервера поставщика кладется в папку openssl под именем "
                   "server.crt).";
    }
}

}  // namespace

std::string TransferFailureText(const TTransferFailure& failure, const std::string& host) {
    // failure.code holds a CURLcode as a plain number; the cast lets the switch use libcurl's
    // constants, and any unlisted code falls through to the generic message.
    switch (static_cast<CURLcode>(failure.code)) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        // Both codes come from the configured address, so both get the wrong-address message.
        case CURLE_URL_MALFORMAT:
            return "Неверный адрес сервера " + host + ".";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "Прокси-сервер не найден: проверьте настройки прокси.";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "Сервер " + host + " не найден: проверьте адрес сервера и подключение к сети.";
        case CURLE_COULDNT_CONNECT:
            return "Сервер " + host + " не принимает соединение: сервер не запущен, "
                   "неверен порт или нет подключения к сети.";
        case CURLE_WEIRD_SERVER_REPLY:
        // HTTP/2 framing errors are reported like any reply that is not HTTP.
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return "Сервер " + host + " ответил не по протоколу HTTP.";
        case CURLE_PARTIAL_FILE:
            return "Сервер " + host + " передал данные не полностью: связь прервалась.";
        case CURLE_WRITE_ERROR:
            return "Полученные от сервера " + host + " данные не удалось записать.";
        case CURLE_READ_ERROR:
        // A failed rewind of the upload data is reported as the file being sent not being
        // readable.
        case CURLE_SEND_FAIL_REWIND:
            return "Отправляемый файл не удалось прочитать.";
        case CURLE_OUT_OF_MEMORY:
            return "Недостаточно памяти для обмена с сервером " + host + ".";
        case CURLE_OPERATION_TIMEDOUT:
            return "Сервер " + host + " не отвечает: время ожидания истекло.";
        case CURLE_RANGE_ERROR:
        case CURLE_BAD_CONTENT_ENCODING:
            return "Сервер " + host + " прислал данные, которые не удалось прочитать.";
        // libcurl gives this code when one of the transfer's callbacks asks to stop.
        case CURLE_ABORTED_BY_CALLBACK:
            return "Передача данных с сервером " + host + " прервана.";
        case CURLE_TOO_MANY_REDIRECTS:
            return "Сервер " + host + " перенаправляет запросы по кругу.";
        case CURLE_GOT_NOTHING:
            return "Сервер " + host + " закрыл соединение, ничего не ответив.";
        case CURLE_SEND_ERROR:
            return "Связь с сервером " + host + " прервалась при отправке данных.";
        case CURLE_RECV_ERROR:
            return "Связь с сервером " + host + " прервалась при получении данных.";
        case CURLE_FILESIZE_EXCEEDED:
            return "Сервер " + host + " прислал больше данных, чем допустимо.";
        case CURLE_SSL_CONNECT_ERROR:
            // The message names two causes, a server refusing the handshake and a server requiring
            // a client certificate, because this one code covers both.
            return "Не удалось установить защищенное соединение с сервером " + host +
                   " (сервер отклонил соединение или требует сертификат клиента).";
        case CURLE_PEER_FAILED_VERIFICATION:
            // This is the only case that reads certificateCheck; all other codes ignore it.
            return CertificateText(failure.certificateCheck, host);
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CIPHER:
            return "Защищенное соединение с сервером " + host + " не поддерживается.";
        // This case and the next point to local files in the openssl folder rather than to the
        // server, so no host is named.
        case CURLE_SSL_CERTPROBLEM:
            return "Сертификат клиента не удалось прочитать (файлы certificate.crt и "
                   "certificate.key папки openssl или пароль ключа).";
        case CURLE_SSL_CACERT_BADFILE:
            return "Доверенные сертификаты не удалось прочитать (файл server.crt папки openssl).";
        case CURLE_USE_SSL_FAILED:
            return "Сервер " + host + " не поддерживает защищенное соединение.";
        case CURLE_SSL_SHUTDOWN_FAILED:
            return "Защищенное соединение с сервером " + host + " закрылось с ошибкой.";
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            // These rarer certificate failures share one message, without the detail
            // CertificateText gives.
            return "Сертификат сервера " + host + " не прошел проверку.";
        case CURLE_RECURSIVE_API_CALL:
        case CURLE_FAILED_INIT:
        case CURLE_BAD_FUNCTION_ARGUMENT:
            // These codes mean the request was never built, so nothing reached the server.
            return "Запрос к серверу " + host + " не удалось подготовить.";
        default:
            return "Ошибка связи с сервером " + host + ".";
    }
}

std::string TransferFailureLogText(const TTransferFailure& failure) {
    // The line is the numeric code, then libcurl's text when there is any, then the certificate
    // check number with OpenSSL's description.
    std::string text = "libcurl " + std::to_string(failure.code);
    if (!failure.libraryText.empty()) text += ": " + failure.libraryText;
    // A check of 0 adds nothing, even when CertificateText reported a name mismatch for it.
    if (failure.certificateCheck != 0) {
        text += " (X509 " + std::to_string(failure.certificateCheck) + ": " +
                X509_verify_cert_error_string(failure.certificateCheck) + ")";
    }
    return text;
}
