// SPDX-License-Identifier: MIT
#include "platform/gtk/gtk_signin_address.h"

#include <string>

#include "platform/gtk/address_line.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/posix/translation.h"

namespace corvella::platform::gtk {

namespace {

struct AddressWidgets {
  GtkImage* padlock = nullptr;
  GtkLabel* text = nullptr;
};

std::string escaped(const std::string& text) {
  GCharPtr markup(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
  return markup.get();
}

void show_address(WebKitWebView* view, const AddressWidgets& widgets) {
  const char* uri = webkit_web_view_get_uri(view);
  GTlsCertificate* certificate = nullptr;
  GTlsCertificateFlags errors = G_TLS_CERTIFICATE_VALIDATE_ALL;
  const bool has_certificate = webkit_web_view_get_tls_info(view, &certificate, &errors) != FALSE;
  const auto line = address_line(uri != nullptr ? uri : "", has_certificate && errors == 0);

  // Everything in the address comes from the page: escaped before it becomes markup.
  const std::string markup = "<span alpha=\"60%\">" + escaped(line.scheme) + "</span><b>" +
                             escaped(line.host) + "</b>" + escaped(line.rest);
  gtk_label_set_markup(widgets.text, markup.c_str());
  const char* icon = nullptr;
  const char* state = nullptr;
  switch (line.padlock) {
    case Padlock::secure:
      icon = "channel-secure-symbolic";
      state = tr("Secure connection");
      break;
    case Padlock::insecure:
      icon = "channel-insecure-symbolic";
      state = tr("Not secure");
      break;
    case Padlock::none:
      break;
  }
  gtk_widget_set_visible(GTK_WIDGET(widgets.padlock), icon != nullptr ? TRUE : FALSE);
  if (icon != nullptr) {
    gtk_image_set_from_icon_name(widgets.padlock, icon, GTK_ICON_SIZE_MENU);
    gtk_widget_set_tooltip_text(GTK_WIDGET(widgets.padlock), state);
    // Screen readers say the state the icon shows.
    if (auto* accessible = gtk_widget_get_accessible(GTK_WIDGET(widgets.padlock)); accessible != nullptr) {
      atk_object_set_name(accessible, state);
    }
  }
}

void follow(WebKitWebView* view, AddressChange change, const AddressWidgets& widgets) {
  if (shows_current_address(change, webkit_web_view_is_loading(view) != FALSE)) show_address(view, widgets);
}

AddressChange change_of(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      return AddressChange::started;
    case WEBKIT_LOAD_REDIRECTED:
      return AddressChange::redirected;
    case WEBKIT_LOAD_COMMITTED:
      return AddressChange::committed;
    case WEBKIT_LOAD_FINISHED:
      return AddressChange::finished;
  }
  return AddressChange::started;
}

}  // namespace

GtkWidget* with_address_line(WebKitWebView* view) {
  auto* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  auto* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_margin_start(bar, 10);
  gtk_widget_set_margin_end(bar, 10);
  gtk_widget_set_margin_top(bar, 6);
  gtk_widget_set_margin_bottom(bar, 6);
  auto* padlock = gtk_image_new();
  gtk_widget_set_no_show_all(padlock, TRUE);
  auto* text = gtk_label_new(nullptr);
  // A label, not an entry: nobody can type another address here. Selectable for copying with
  // the mouse, yet never focusable (selectable labels are by default): the keys stay the page's,
  // and Tab never stops on it.
  gtk_label_set_selectable(GTK_LABEL(text), TRUE);
  gtk_widget_set_can_focus(text, FALSE);
  gtk_label_set_single_line_mode(GTK_LABEL(text), TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(text), 0.0F);
  gtk_widget_set_hexpand(text, TRUE);
  if (auto* accessible = gtk_widget_get_accessible(bar); accessible != nullptr) {
    atk_object_set_role(accessible, ATK_ROLE_PANEL);
    atk_object_set_name(accessible, tr("Address"));
  }
  gtk_box_pack_start(GTK_BOX(bar), padlock, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar), text, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view), TRUE, TRUE, 0);

  auto* widgets = new AddressWidgets{GTK_IMAGE(padlock), GTK_LABEL(text)};
  // The view owns the widgets' record from here on; both labels live as long as it does.
  g_object_set_data_full(G_OBJECT(view), "corvella-address-line", widgets,
                         [](gpointer data) { delete static_cast<AddressWidgets*>(data); });
  g_signal_connect(view, "notify::uri", G_CALLBACK(+[](WebKitWebView* web_view, GParamSpec*, gpointer data) {
                     follow(web_view, AddressChange::address, *static_cast<AddressWidgets*>(data));
                   }),
                   widgets);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer data) {
                     follow(web_view, change_of(event), *static_cast<AddressWidgets*>(data));
                   }),
                   widgets);
  g_signal_connect(view, "notify::is-loading",
                   G_CALLBACK(+[](WebKitWebView* web_view, GParamSpec*, gpointer data) {
                     follow(web_view, AddressChange::load_ended, *static_cast<AddressWidgets*>(data));
                   }),
                   widgets);
  show_address(view, *widgets);
  // The window shows only itself (the sign-in window is made hidden and shown later): everything
  // in it is shown now. The padlock shows with a web address only.
  gtk_widget_show_all(column);
  // Keys go to the page when the window shows, as they did without the line above it.
  g_signal_connect(column, "map",
                   G_CALLBACK(+[](GtkWidget*, gpointer data) { gtk_widget_grab_focus(GTK_WIDGET(data)); }),
                   view);
  return column;
}

void close_on_keys(GtkWindow* window) {
  g_signal_connect(window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, gpointer) -> gboolean {
                     const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
                     const guint key = gdk_keyval_to_lower(event->keyval);
                     const bool escape = key == GDK_KEY_Escape && modifiers == 0;
                     const bool ctrl_w = key == GDK_KEY_w && modifiers == GDK_CONTROL_MASK;
                     if (!escape && !ctrl_w) return FALSE;
                     gtk_window_close(GTK_WINDOW(widget));
                     return TRUE;
                   }),
                   nullptr);
}

}  // namespace corvella::platform::gtk
