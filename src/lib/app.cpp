#include "app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/random.h>

#include "fs_plugin.h"

namespace brivel::shell {

struct Application::Window {
  Application* app = nullptr;
  WindowSettings settings;
  GtkWidget* widget = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* webContext = nullptr;
};

struct ApplicationAccess {
  using Window = Application::Window;

  static constexpr const char* kCallKeyHeader = "brivel-call-key";
  static constexpr std::string_view kCallKeyPlaceholder = "@BRIVEL_CALL_KEY@";

  static bool sameKey(const std::string& expected, const char* given) {
    const std::size_t length = std::strlen(given);
    if (length != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < length; ++i) difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
  }

  static void fail(Application& app, const char* where, const char* what) {
    std::fprintf(stderr, "fatal error in %s: %s\n", where, escapedForMessage(what).c_str());
    std::fflush(stderr);
    app.exitCode_ = 101;
    gtk_main_quit();
  }

  // Runs a callback of the toolkit; a fatal error inside it ends the loop with status 101.
  template <typename F>
  static auto guarded(Application& app, const char* where, F&& body) {
    try {
      return body();
    } catch (const std::exception& error) {
      fail(app, where, error.what());
    } catch (...) {
      fail(app, where, "unknown error");
    }
    using Result = decltype(body());
    if constexpr (!std::is_void_v<Result>) return Result{};
  }

  static Application::Window* windowOf(Application& app, WebKitWebView* view) {
    for (auto& window : app.windows_) {
      if (window->view == view) return window.get();
    }
    return nullptr;
  }

  // ---- answering requests of the app's scheme

  static void finish(WebKitURISchemeRequest* request, int status, const std::string& mediaType,
                     std::vector<std::uint8_t> body) {
    auto* owned = new std::vector<std::uint8_t>(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
                                               owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), soup_status_get_phrase(static_cast<guint>(status)));
    // The type goes in the header map: a content type set on its own is not seen by fetch().
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mediaType.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kOrigin).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static void finishText(WebKitURISchemeRequest* request, int status, const std::string& text) {
    finish(request, status, "text/plain; charset=utf-8", std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto& app = *static_cast<Application*>(data);
    guarded(app, "the asset handler", [&] {
      const std::string address = webkit_uri_scheme_request_get_uri(request);
      const std::string path = webkit_uri_scheme_request_get_path(request);
      if (path.starts_with(kCommandRoutePrefix)) {
        onCommandRequest(app, request, address);
        return;
      }
      AssetResponse answer = serveAssetRequest(app.runtime_->context().assets, address);
      finish(request, answer.status, answer.mediaType, std::move(answer.body));
    });
  }

  // ---- the order of calls: calls reach the bridge in the order they arrived, although the body
  // of a byte-carrying call is read asynchronously: a call waits for the bodies of the calls that
  // arrived before it, so that a small write sent after a large one to the same file never
  // overtakes it.

  static std::shared_ptr<Application::Arrival> arrive(Application& app) {
    auto arrival = std::make_shared<Application::Arrival>();
    app.arrivals_.push_back(arrival);
    return arrival;
  }

  // The call of `arrival` is complete; hands over every complete call at the front, in order.
  static void complete(Application& app, const std::shared_ptr<Application::Arrival>& arrival,
                       std::function<void()> dispatch) {
    arrival->dispatch = std::move(dispatch);
    while (!app.arrivals_.empty() && app.arrivals_.front()->dispatch) {
      const auto next = std::move(app.arrivals_.front());
      app.arrivals_.pop_front();
      next->dispatch();
    }
  }

  // ---- byte-carrying calls: POST <origin>/__brivel__/ipc/<command key>

  struct PendingPost {
    Application* app;
    WebKitURISchemeRequest* request;
    GOutputStream* sink;
    CommandCall call;
    std::shared_ptr<Application::Arrival> arrival;
  };

  static void onCommandRequest(Application& app, WebKitURISchemeRequest* request, const std::string& address) {
    std::string_view rest = address;
    if (const auto cut = rest.find_first_of("?#"); cut != std::string_view::npos) rest = rest.substr(0, cut);
    const auto at = rest.find(kCommandRoutePrefix);
    const auto key = percentDecode(rest.substr(at + kCommandRoutePrefix.size()));
    if (!key) {
      finishText(request, 400, "malformed command address");
      return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::strcmp(method, "POST") != 0) {
      finishText(request, 405, "commands are sent with POST");
      return;
    }
    // Only the app's own page, in its own window, may call. WebKit sends no Origin header to a
    // custom scheme, and a sandboxed frame of the page would still send the page's Referer, so the
    // proof is the call key that only the host's page script (top frame only) knows, together
    // with the web view's current page being on the app's origin.
    SoupMessageHeaders* requestHeaders = webkit_uri_scheme_request_get_http_headers(request);
    const char* callKey = requestHeaders ? soup_message_headers_get_one(requestHeaders, kCallKeyHeader) : nullptr;
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    Window* window = view ? windowOf(app, view) : nullptr;
    const char* pageUri = view ? webkit_web_view_get_uri(view) : nullptr;
    const bool local = callKey && sameKey(app.callKey_, callKey) && window && pageUri && originOf(pageUri) == kOrigin;
    if (!local) {
      finishText(request, 403, refusalMessage(*key));
      return;
    }
    auto* pending = new PendingPost{&app, request, nullptr, {}, arrive(app)};
    g_object_ref(request);
    pending->call.key = *key;
    if (requestHeaders) {
      soup_message_headers_foreach(
          requestHeaders,
          [](const char* name, const char* value, gpointer data) {
            std::string lower(name);
            for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
            if (lower == kCallKeyHeader) return;
            static_cast<CommandCall*>(data)->headers[lower] = value;
          },
          &pending->call);
    }
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
    if (!body) {
      pending->call.body.emplace();
      complete(app, pending->arrival, [pending, label = window->settings.label] { dispatchPost(pending, label); });
      return;
    }
    pending->sink = g_memory_output_stream_new_resizable();
    g_object_set_data_full(G_OBJECT(pending->sink), "brivel-label", g_strdup(window->settings.label.c_str()), g_free);
    g_output_stream_splice_async(
        pending->sink, body,
        static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
        G_PRIORITY_DEFAULT, nullptr, onBodyRead, pending);
    g_object_unref(body);
  }

  static void onBodyRead(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingPost*>(data);
    GError* error = nullptr;
    const gssize length = g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error);
    Application& app = *pending->app;
    guarded(app, "a command request", [&] {
      if (length < 0) {
        std::string text = "the request body could not be read: " + escapedForMessage(error->message);
        g_error_free(error);
        g_object_unref(pending->sink);
        complete(app, pending->arrival, [pending, text] {
          finishText(pending->request, 400, text);
          g_object_unref(pending->request);
          delete pending;
        });
        return;
      }
      auto* memory = G_MEMORY_OUTPUT_STREAM(pending->sink);
      const auto* bytes = static_cast<const std::uint8_t*>(g_memory_output_stream_get_data(memory));
      const std::size_t size = g_memory_output_stream_get_data_size(memory);
      pending->call.body.emplace(bytes, bytes + size);
      const std::string label = static_cast<const char*>(g_object_get_data(G_OBJECT(pending->sink), "brivel-label"));
      g_object_unref(pending->sink);
      pending->sink = nullptr;
      complete(app, pending->arrival, [pending, label] { dispatchPost(pending, label); });
    });
  }

  static void dispatchPost(PendingPost* pending, const std::string& label) {
    WebKitURISchemeRequest* request = pending->request;
    Application& app = *pending->app;
    CommandCall call = std::move(pending->call);
    delete pending;
    app.runtime_->bridge().invoke(CallerInfo{label, true}, std::move(call), [request](CommandReply reply) {
      if (reply.ok) {
        const std::string text = reply.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        finish(request, 200, "application/json", std::vector<std::uint8_t>(text.begin(), text.end()));
      } else {
        finishText(request, 400, reply.error);
      }
      g_object_unref(request);
    });
  }

  // ---- JSON calls: window.webkit.messageHandlers.brivelIpc.postMessage({cmd, payload (JSON text), headers, key})

  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer data) {
    auto* window = static_cast<Window*>(data);
    Application& app = *window->app;
    guarded(app, "a command message", [&] {
      const char* pageUri = webkit_web_view_get_uri(window->view);
      gchar* text = jsc_value_to_json(message, 0);
      nlohmann::json parsed = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
      g_free(text);
      if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
        webkit_script_message_reply_return_error_message(reply, "malformed command message");
        return;
      }
      // Message handlers reach every frame of the page: the call key tells the host's own script.
      const bool keyed = parsed.contains("key") && parsed["key"].is_string() &&
                         sameKey(app.callKey_, parsed["key"].get<std::string>().c_str());
      const bool local = keyed && pageUri && originOf(pageUri) == kOrigin;
      CommandCall call;
      call.key = parsed["cmd"].get<std::string>();
      // The host's page script sends the payload as JSON text of its own making.
      if (parsed.contains("payload") && parsed["payload"].is_string()) {
        call.payload = nlohmann::json::parse(parsed["payload"].get<std::string>(), nullptr, false);
        if (call.payload.is_discarded()) {
          webkit_script_message_reply_return_error_message(reply, "malformed command message");
          return;
        }
      }
      if (parsed.contains("headers") && parsed["headers"].is_object()) {
        for (const auto& [name, value] : parsed["headers"].items()) {
          if (!value.is_string()) continue;
          std::string lower(name);
          for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
          call.headers[lower] = value.get<std::string>();
        }
      }
      JSCContext* jsContext = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
      webkit_script_message_reply_ref(reply);
      auto owned = std::make_shared<CommandCall>(std::move(call));
      complete(app, arrive(app), [&app, window, local, owned, reply, jsContext] {
        app.runtime_->bridge().invoke(
            CallerInfo{window->settings.label, local}, std::move(*owned), [reply, jsContext](CommandReply answer) {
              if (answer.ok) {
                const std::string json = answer.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                JSCValue* value = jsc_value_new_from_json(jsContext, json.c_str());
                webkit_script_message_reply_return_value(reply, value);
                g_object_unref(value);
              } else {
                webkit_script_message_reply_return_error_message(reply, answer.error.c_str());
              }
              webkit_script_message_reply_unref(reply);
              g_object_unref(jsContext);
            });
      });
    });
    return TRUE;
  }

  // ---- the window and its web view

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      // The window shows the app's own page only: links, scripts and dropped files that lead
      // anywhere else are refused, so the page (and the unsaved design in it) stays.
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (!uri || originOf(uri) != kOrigin) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* window = static_cast<Window*>(data);
    Application& app = *window->app;
    guarded(app, "a page load", [&] {
      for (auto& observer : app.pageLoaded_) observer(window->settings.label, view);
    });
  }

  // ---- the picker of colour inputs
  //
  // WebKit's own picker, the toolkit's colour chooser dialog, is kept: it hands each pick to the
  // page at once, Select keeps the colour and Cancel or Escape brings back the one the input had.
  // What the host adds is the keyboard: the dialog is given it once it is on screen, and the studio
  // gets it back when the dialog closes. A window manager does both of its own accord; without one
  // nothing does, and a keyboard user could neither pick a colour nor go on in the page.

  static constexpr const char* kColorChooserKey = "brivel-color-chooser";

  static gboolean onColorChooserMapped(GtkWidget* dialog, GdkEvent*, gpointer) {
    gtk_window_present(GTK_WINDOW(dialog));
    return FALSE;
  }

  static void onColorChooserUnmapped(GtkWidget* dialog, gpointer) {
    auto* window = static_cast<Window*>(g_object_get_data(G_OBJECT(dialog), kColorChooserKey));
    if (window->widget) gtk_window_present(GTK_WINDOW(window->widget));
  }

  // Finds the colour chooser dialog WebKit has just made for the window's view.
  static gboolean watchColorChooser(gpointer data) {
    auto* window = static_cast<Window*>(data);
    if (!window->widget) return G_SOURCE_REMOVE;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
      GtkWindow* candidate = GTK_WINDOW(item->data);
      if (!GTK_IS_COLOR_CHOOSER_DIALOG(candidate) || gtk_window_get_transient_for(candidate) != GTK_WINDOW(window->widget) ||
          g_object_get_data(G_OBJECT(candidate), kColorChooserKey)) {
        continue;
      }
      g_object_set_data(G_OBJECT(candidate), kColorChooserKey, window);
      g_signal_connect(candidate, "map-event", G_CALLBACK(onColorChooserMapped), nullptr);
      g_signal_connect(candidate, "unmap", G_CALLBACK(onColorChooserUnmapped), nullptr);
    }
    g_list_free(toplevels);
    return G_SOURCE_REMOVE;
  }

  static gboolean onRunColorChooser(WebKitWebView*, WebKitColorChooserRequest*, gpointer data) {
    // WebKit shows its dialog as soon as this returns; the watch runs before the dialog's first
    // event from the display, so that its showing is seen.
    g_idle_add_full(G_PRIORITY_HIGH, watchColorChooser, data, nullptr);
    return FALSE;
  }

  static void onViewClose(WebKitWebView*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    if (window->widget) gtk_widget_destroy(window->widget);
  }

  static void onWindowDestroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    Application& app = *window->app;
    window->widget = nullptr;
    window->view = nullptr;
    if (--app.openWindows_ <= 0) gtk_main_quit();
  }

  static std::string createWindow(Application& app, const WindowSettings& settings) {
    const ApplicationContext& context = app.runtime_->context();
    auto window = std::make_unique<Window>();
    window->app = &app;
    window->settings = settings;

    WebKitWebsiteDataManager* data = nullptr;
    if (settings.incognito) {
      data = webkit_website_data_manager_new_ephemeral();
    } else {
      // A fixed folder named by the identifier, so that renaming the program loses nothing.
      gchar* dataDir = g_build_filename(g_get_user_data_dir(), context.config.identifier.c_str(), nullptr);
      gchar* cacheDir = g_build_filename(g_get_user_cache_dir(), context.config.identifier.c_str(), nullptr);
      for (const gchar* dir : {dataDir, cacheDir}) {
        if (g_mkdir_with_parents(dir, 0700) != 0) {
          const std::string error = std::string("cannot create the folder ") + dir + ": " + std::strerror(errno);
          g_free(dataDir);
          g_free(cacheDir);
          return error;
        }
      }
      data = webkit_website_data_manager_new("base-data-directory", dataDir, "base-cache-directory", cacheDir, nullptr);
      g_free(dataDir);
      g_free(cacheDir);
    }
    window->webContext = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    const std::string scheme(kScheme);
    webkit_web_context_register_uri_scheme(window->webContext, scheme.c_str(), onSchemeRequest, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(window->webContext);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (std::string script : app.runtime_->pageScripts()) {
      for (std::size_t at; (at = script.find(kCallKeyPlaceholder)) != std::string::npos;) {
        script.replace(at, kCallKeyPlaceholder.size(), app.callKey_);
      }
      WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, user);
      webkit_user_script_unref(user);
    }
    const std::string handler(kMessageHandlerName);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(onScriptMessage), window.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);

    // WebKitGTK binds no zoom keys of its own, so zoomHotkeysEnabled = false needs nothing here.
    WebKitSettings* viewSettings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(viewSettings, settings.devtools);
    webkit_settings_set_javascript_can_open_windows_automatically(viewSettings, FALSE);

    window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", window->webContext,
                                                "user-content-manager", content, "settings", viewSettings, nullptr));
    g_object_unref(content);
    g_object_unref(viewSettings);
    g_signal_connect(window->view, "decide-policy", G_CALLBACK(onDecidePolicy), window.get());
    g_signal_connect(window->view, "load-changed", G_CALLBACK(onLoadChanged), window.get());
    g_signal_connect(window->view, "close", G_CALLBACK(onViewClose), window.get());
    g_signal_connect(window->view, "run-color-chooser", G_CALLBACK(onRunColorChooser), window.get());
    if (!settings.dragDropEnabled) gtk_drag_dest_unset(GTK_WIDGET(window->view));

    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window->widget = widget;
    GtkWindow* gtkWindow = GTK_WINDOW(widget);
    gtk_window_set_title(gtkWindow, settings.title.c_str());
    gtk_window_set_default_size(gtkWindow, settings.width, settings.height);
    GdkGeometry hints{};
    int mask = 0;
    if (settings.minWidth || settings.minHeight) {
      hints.min_width = settings.minWidth.value_or(0);
      hints.min_height = settings.minHeight.value_or(0);
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (settings.maxWidth || settings.maxHeight) {
      hints.max_width = settings.maxWidth.value_or(G_MAXINT16);
      hints.max_height = settings.maxHeight.value_or(G_MAXINT16);
      mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask) gtk_window_set_geometry_hints(gtkWindow, nullptr, &hints, static_cast<GdkWindowHints>(mask));
    gtk_window_set_resizable(gtkWindow, settings.resizable);
    gtk_window_set_deletable(gtkWindow, settings.closable);
    gtk_window_set_decorated(gtkWindow, settings.decorations);
    gtk_window_set_keep_above(gtkWindow, settings.alwaysOnTop);
    gtk_window_set_skip_taskbar_hint(gtkWindow, settings.skipTaskbar);
    gtk_window_set_accept_focus(gtkWindow, settings.focus);
    if (settings.center) gtk_window_set_position(gtkWindow, GTK_WIN_POS_CENTER);
    if (settings.x && settings.y) gtk_window_move(gtkWindow, *settings.x, *settings.y);
    if (context.icon.width > 0 && context.icon.rgba.size() ==
                                      static_cast<std::size_t>(context.icon.width * context.icon.height * 4)) {
      GBytes* pixels = g_bytes_new_static(context.icon.rgba.data(), context.icon.rgba.size());
      GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, context.icon.width,
                                                  context.icon.height, context.icon.width * 4);
      gtk_window_set_icon(gtkWindow, icon);
      g_object_unref(icon);
      g_bytes_unref(pixels);
    }
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(window->view));
    g_signal_connect(widget, "destroy", G_CALLBACK(onWindowDestroy), window.get());
    if (settings.maximized) gtk_window_maximize(gtkWindow);
    if (settings.fullscreen) gtk_window_fullscreen(gtkWindow);

    const std::string page = std::string(kOrigin) + "/" + settings.url;
    webkit_web_view_load_uri(window->view, page.c_str());
    ++app.openWindows_;
    if (settings.visible) {
      gtk_widget_show_all(widget);
      if (settings.focus) gtk_window_present(gtkWindow);
    }
    app.windows_.push_back(std::move(window));
    return {};
  }

  static gboolean onFirstReady(gpointer data) {
    auto& app = *static_cast<Application*>(data);
    guarded(app, "the window set-up", [&] {
      for (const WindowSettings& settings : app.runtime_->context().config.windows) {
        if (!settings.create) continue;
        const std::string error = createWindow(app, settings);
        if (!error.empty()) {
          std::fprintf(stderr, "Failed to setup app: %s\n", escapedForMessage(error).c_str());
          std::fflush(stderr);
          std::_Exit(101);
        }
      }
      if (app.openWindows_ == 0) gtk_main_quit();
    });
    return G_SOURCE_REMOVE;
  }

  static gboolean onTerminate(gpointer data) {
    auto& app = *static_cast<Application*>(data);
    for (auto& window : app.windows_) {
      if (window->widget) gtk_widget_destroy(window->widget);
    }
    return G_SOURCE_CONTINUE;
  }
};

BuildOutcome Application::create(ApplicationContext context, PluginList plugins) {
  // The command line is not ours to read: the toolkit is set up without it.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return {nullptr, std::string("cannot open display") + (display && *display ? std::string(": ") + display : "")};
  }
  std::unique_ptr<Application> app(new Application());
  // A fresh secret of each run, known only to the host's page script.
  unsigned char secret[32];
  if (getrandom(secret, sizeof secret, 0) != static_cast<ssize_t>(sizeof secret)) {
    return {nullptr, std::string("no random source for the call key: ") + std::strerror(errno)};
  }
  for (unsigned char byte : secret) {
    static const char* hex = "0123456789abcdef";
    app->callKey_ += hex[byte >> 4];
    app->callKey_ += hex[byte & 15];
  }
  app->pool_ = std::make_shared<ThreadPool>([](Continuation next) {
    auto* heap = new Continuation(std::move(next));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<Continuation*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<Continuation*>(data); });
  });
  app->runtime_ = std::make_unique<Runtime>(std::move(context), app->pool_, g_get_home_dir());
  Application* raw = app.get();
  app->runtime_->nativeWindow = [raw](std::string_view label) -> void* {
    for (auto& window : raw->windows_) {
      if (window->settings.label == label && window->widget) return window->widget;
    }
    return nullptr;
  };
  app->plugins_ = std::move(plugins);
  try {
    app->runtime_->setupPlugins(app->plugins_);
  } catch (const std::exception& error) {
    return {nullptr, std::string("plugin set-up failed: ") + error.what()};
  }
  return {std::move(app), {}};
}

Application::~Application() = default;

void Application::closeWindow(std::string_view label) {
  for (auto& window : windows_) {
    if (window->settings.label == label && window->widget) gtk_window_close(GTK_WINDOW(window->widget));
  }
}

void Application::run(const std::function<void(RunEvent)>& onEvent) {
  g_idle_add(ApplicationAccess::onFirstReady, this);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, ApplicationAccess::onTerminate, this);
  if (onEvent) onEvent(RunEvent::Ready);
  gtk_main();
  // Running writes may finish before the process ends, but a file system that has stopped
  // answering must not keep it alive: what has not finished by then is abandoned. A replaced file
  // keeps its old contents, since its new bytes only ever reach it by the final rename.
  const auto unfinished = pool_->drain(kExitWait);
  if (onEvent) onEvent(RunEvent::Exit);
  std::fflush(stdout);
  if (!unfinished.empty()) {
    std::fprintf(stderr,
                 "Brivel ends with %zu file write%s unfinished, none having finished for %lld s; no file is left "
                 "half-written, each keeps its old contents:\n",
                 unfinished.size(), unfinished.size() == 1 ? "" : "s",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kExitWait).count()));
    for (const std::string& what : unfinished) std::fprintf(stderr, "  %s\n", what.c_str());
    std::fflush(stderr);
    // The abandoned threads may still be inside the kernel: nothing of the process is torn down
    // under them.
    std::_Exit(exitCode_);
  }
  std::fflush(stderr);
  std::exit(exitCode_);
}

}  // namespace brivel::shell
