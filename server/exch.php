<?php
// The supplier's exchange script. One script answers the four request kinds
// of the ordering client:
//
//   ?user=U&pass=P&sect=1&dir=D&file=F&pos=N   GET: the bytes of F from offset N
//   ?user=U&pass=P&sect=2&dir=D&file=F         GET: "size;dd.mm.yyyy hh:mm:ss", 404 when missing
//   ?user=U&pass=P&sect=3&dir=D&file=F         POST: stores the body as F, answers the byte count
//   ?user=U&pass=P&sect=4&dir=D                GET: the folder's file names joined by ":"
//
// A wrong user or password gets 401. D must be one of the folders below, F a
// plain file name; anything else ("/", "\", "..", a NUL byte, an unknown
// folder) gets 400, so no request reaches outside the user's own root.
// Uploads go only into "orders" and "out" (the customer's own sendings); one
// into any other folder gets 403, so no customer can replace its control
// files, its password or the price lists.
//
// The request log never holds the password: one line per request with the
// time, user, kind, folder/file, bytes and status.
//
// The users, their passwords and roots live in a PHP file outside the web
// root: the file named by the environment (FastCGI parameter)
// MIRVAK_EXCH_CONFIG, else "exch-config.php" in the folder above this script.
// It returns an array:
//
//   return [
//       'log'   => '/srv/supplier/exch.log',        // one line per request
//       'users' => [
//           'shop1' => ['password' => 'secret', 'root' => '/srv/supplier/shop1'],
//           'shop2' => ['password_hash' => '$2y$10$...', 'root' => '/srv/supplier/shop2'],
//       ],
//   ];
//
// Each root holds the folders "info", "prices", "images", "in", "orders", "out".
// Names travel as Windows-1251 bytes; the client percent-encodes the bytes
// that cannot stand in a URL, which PHP decodes back to the same bytes.

const EXCH_FOLDERS = ['info', 'prices', 'images', 'in', 'orders', 'out'];
const EXCH_UPLOAD_FOLDERS = ['orders', 'out'];
const EXCH_CHUNK = 65536;

set_time_limit(0);
ignore_user_abort(false);
while (ob_get_level() > 0) {
    ob_end_clean();
}

$exchLog = ['user' => '-', 'kind' => '-', 'file' => '-', 'bytes' => 0];
$exchConfig = null;

function exch_log_line(int $status): void
{
    global $exchLog, $exchConfig;
    $path = is_array($exchConfig) ? ($exchConfig['log'] ?? '') : '';
    if ($path === '') {
        return;
    }
    // Control characters and blanks in names are escaped so that one request
    // stays one line with a fixed number of fields.
    $clean = function (string $text): string {
        return preg_replace_callback('/[\x00-\x20\x7f%]/', fn($m) => sprintf('%%%02X', ord($m[0])), $text);
    };
    $line = sprintf("%s %s %s %s %d %d\n", date('Y-m-d H:i:s'), $clean($exchLog['user']),
                    $exchLog['kind'], $clean($exchLog['file']), $exchLog['bytes'], $status);
    @file_put_contents($path, $line, FILE_APPEND | LOCK_EX);
}

function exch_reply(int $status, string $body = ''): void
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=windows-1251');
    header('Cache-Control: no-cache');
    header('Content-Length: ' . strlen($body));
    echo $body;
    exch_log_line($status);
    exit;
}

function exch_query(string $key): ?string
{
    $value = $_GET[$key] ?? null;
    return is_string($value) ? $value : null;
}

// A plain file name: not empty, no path separators, no "..", no NUL or other
// control bytes, not "." itself.
function exch_safe_name(?string $name): bool
{
    if ($name === null || $name === '' || $name === '.' || $name === '..') {
        return false;
    }
    if (strpbrk($name, "/\\") !== false || str_contains($name, '..')) {
        return false;
    }
    return preg_match('/[\x00-\x1f]/', $name) === 0;
}

function exch_load_config(): array
{
    $path = getenv('MIRVAK_EXCH_CONFIG');
    if (!is_string($path) || $path === '') {
        $path = $_SERVER['MIRVAK_EXCH_CONFIG'] ?? (dirname(__DIR__) . '/exch-config.php');
    }
    $config = is_file($path) ? (include $path) : null;
    return is_array($config) ? $config : [];
}

function exch_authorize(array $config, ?string $user, ?string $pass): ?array
{
    if ($user === null || $pass === null) {
        return null;
    }
    $entry = $config['users'][$user] ?? null;
    if (!is_array($entry) || !isset($entry['root'])) {
        return null;
    }
    if (isset($entry['password_hash'])) {
        return password_verify($pass, $entry['password_hash']) ? $entry : null;
    }
    return isset($entry['password']) && hash_equals((string)$entry['password'], $pass) ? $entry : null;
}

function exch_fetch(string $path, string $posText): void
{
    global $exchLog;
    if (preg_match('/^[0-9]{1,18}$/', $posText) !== 1) {
        exch_reply(400, 'Bad position');
    }
    $handle = @fopen($path, 'rb');
    if ($handle === false || !is_file($path)) {
        exch_reply(404, 'Not found');
    }
    $size = filesize($path);
    $pos = min((int)$posText, $size);
    if ($pos > 0 && fseek($handle, $pos) !== 0) {
        exch_reply(500, 'Seek failed');
    }
    http_response_code(200);
    header('Content-Type: application/octet-stream');
    header('Cache-Control: no-cache');
    header('Content-Length: ' . ($size - $pos));
    $left = $size - $pos;
    while ($left > 0 && !feof($handle)) {
        $chunk = fread($handle, (int)min(EXCH_CHUNK, $left));
        if ($chunk === false || $chunk === '') {
            break;
        }
        echo $chunk;
        flush();
        $left -= strlen($chunk);
        $exchLog['bytes'] += strlen($chunk);
        if (connection_aborted()) {
            break;
        }
    }
    fclose($handle);
    exch_log_line(200);
    exit;
}

function exch_info(string $path): void
{
    clearstatcache(true, $path);
    if (!is_file($path) || !is_readable($path)) {
        exch_reply(404, 'Not found');
    }
    exch_reply(200, filesize($path) . ';' . date('d.m.Y H:i:s', filemtime($path)));
}

function exch_upload(string $folder, string $name): void
{
    global $exchLog;
    if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
        exch_reply(405, 'POST expected');
    }
    $expected = $_SERVER['CONTENT_LENGTH'] ?? '';
    if (preg_match('/^[0-9]{1,18}$/', (string)$expected) !== 1) {
        exch_reply(411, 'Content-Length required');
    }
    $expected = (int)$expected;
    // The body goes to a hidden temporary name first; only a complete body is
    // renamed to the final name, so a cut upload leaves nothing behind it.
    $temp = $folder . '/.upload-' . bin2hex(random_bytes(8)) . '.part';
    $in = fopen('php://input', 'rb');
    $out = @fopen($temp, 'xb');
    if ($in === false || $out === false) {
        exch_reply(500, 'Cannot store the file');
    }
    $received = stream_copy_to_stream($in, $out);
    $closed = fclose($out);
    fclose($in);
    $exchLog['bytes'] = (int)$received;
    if ($received === false || !$closed || $received !== $expected) {
        @unlink($temp);
        exch_reply(400, (string)(int)$received);
    }
    if (!@rename($temp, $folder . '/' . $name)) {
        @unlink($temp);
        exch_reply(500, 'Cannot store the file');
    }
    exch_reply(200, (string)$received);
}

function exch_list(string $folder): void
{
    $names = [];
    foreach (@scandir($folder) ?: [] as $entry) {
        // Hidden entries (temporary uploads) and names the list cannot carry
        // are left out.
        if ($entry[0] === '.' || str_contains($entry, ':') || !is_file($folder . '/' . $entry)) {
            continue;
        }
        $names[] = $entry;
    }
    exch_reply(200, implode(':', $names));
}

$exchConfig = exch_load_config();
if (isset($exchConfig['timezone'])) {
    date_default_timezone_set($exchConfig['timezone']);
} else {
    // The machine's own zone (TZ, else /etc/localtime), so that file times
    // read as the local clock does.
    $zone = ltrim((string)getenv('TZ'), ':');
    if ($zone === '' && is_link('/etc/localtime')) {
        $zone = preg_replace('#^.*zoneinfo/#', '', (string)readlink('/etc/localtime'));
    }
    if ($zone !== '' && in_array($zone, timezone_identifiers_list(), true)) {
        date_default_timezone_set($zone);
    }
}

$user = exch_query('user');
$exchLog['user'] = $user ?? '-';
$kind = exch_query('sect') ?? '-';
$exchLog['kind'] = preg_match('/^[0-9]$/', $kind) === 1 ? $kind : '?';
$dir = exch_query('dir');
$file = exch_query('file');
$exchLog['file'] = ($dir ?? '') . '/' . ($file ?? '');

$account = exch_authorize($exchConfig, $user, exch_query('pass'));
if ($account === null) {
    exch_reply(401, 'Unauthorized');
}
if (!in_array($kind, ['1', '2', '3', '4'], true)) {
    exch_reply(400, 'Unknown request');
}
if ($dir === null || !in_array($dir, EXCH_FOLDERS, true)) {
    exch_reply(400, 'Bad folder');
}
if ($kind === '3' && !in_array($dir, EXCH_UPLOAD_FOLDERS, true)) {
    exch_reply(403, 'Uploads go only into orders and out');
}
$folder = rtrim((string)$account['root'], '/') . '/' . $dir;
if ($kind === '4') {
    exch_list($folder);
}
if (!exch_safe_name($file)) {
    exch_reply(400, 'Bad file name');
}
$path = $folder . '/' . $file;
switch ($kind) {
    case '1':
        exch_fetch($path, exch_query('pos') ?? '0');
    case '2':
        exch_info($path);
    case '3':
        exch_upload($folder, $file);
}
