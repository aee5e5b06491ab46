// Serves the embedded front-end files at vaxel://localhost/, decompressed when asked for.
#include "shell/gtk_shell.h"

#include <brotli/decode.h>

#include <string>

namespace vaxel {

namespace {

// Compares whole paths, case and leading slash included. The result points into the span, so it
// lives as long as the embedded table.
const EmbeddedFile *find_file(std::span<const EmbeddedFile> files, std::string_view path) {
    for (const auto &file : files) {
        if (file.path == path)
            return &file;
    }
    return nullptr;
}

// Borrows the body: the stream holds its own reference, and the caller still drops its own. The
// response takes over the headers, which is why they are not released here.
void finish(WebKitURISchemeRequest *request, int status, const char *reason, GBytes *body,
            std::string_view mime) {
    GInputStream *stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse *response =
        webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, guint(status), reason);
    webkit_uri_scheme_response_set_content_type(response, std::string(mime).c_str());
    SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    soup_message_headers_set_content_type(headers, std::string(mime).c_str(), nullptr);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void not_found(WebKitURISchemeRequest *request) {
    static constexpr char k_body[] = "not found";
    // The bytes are not copied, so the array has to be static; the subtraction leaves out the
    // closing NUL.
    GBytes *body = g_bytes_new_static(k_body, sizeof k_body - 1);
    finish(request, 404, "Not Found", body, "text/plain; charset=utf-8");
    g_bytes_unref(body);
}

} // namespace

void GtkShell::serve(WebKitURISchemeRequest *request) {
    const char *host_c = webkit_uri_scheme_request_get_uri(request);
    std::string uri = host_c ? host_c : "";
    if (!is_app_uri(uri)) {
        not_found(request);
        return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    // The configured page "index.html" becomes "/index.html", as the table's paths are compared
    // with their slash.
    if (path.empty() || path == "/")
        path = "/" + m_context.main_window.content;
    const EmbeddedFile *file = find_file(m_context.files, path);
    if (!file) {
        not_found(request);
        return;
    }
    // g_malloc returns null for 0 bytes, so an empty file still gets a buffer of one byte.
    auto *out =
        static_cast<std::uint8_t *>(g_malloc(file->original_size ? file->original_size : 1));
    size_t out_size = file->original_size;
    // out_size goes in as the capacity and comes back as the count written; a count below the
    // recorded size is refused as well.
    if (BrotliDecoderDecompress(file->size, file->data, &out_size, out) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        out_size != file->original_size) {
        g_free(out);
        not_found(request);
        return;
    }
    // Takes over the buffer and releases it with g_free, so it must come from g_malloc and is not
    // freed here.
    GBytes *body = g_bytes_new_take(out, out_size);
    finish(request, 200, "OK", body, mime_type_for_path(path));
    g_bytes_unref(body);
}

} // namespace vaxel
