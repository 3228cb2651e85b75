/* Preloaded into the program by the end-to-end tests. Once the toolkit has
   started (gtk_init_check), it has the toolkit's builder connect a button's
   signal to a handler named in a description, as a program's interface files
   do: the builder looks the handler up by name in the program's global scope,
   where only the way the program loads its body puts the toolkit. What came of
   it goes into the file named by KIOSQUE_BUILDER_PROBE_LOG. The probe reaches
   the toolkit only through the already loaded libraries, so that it adds
   nothing to that scope itself. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static const char kDescription[] =
    "<interface><object class='GtkButton' id='button'>"
    "<signal name='clicked' handler='gtk_widget_destroy'/>"
    "</object></interface>";

/* Only the program itself is probed, not the web engine's helper processes. */
__attribute__((constructor)) static void probe_this_process_only(void) { unsetenv("LD_PRELOAD"); }

static void* function(const char* library, const char* name) {
  void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  return loaded != NULL ? dlsym(loaded, name) : NULL;
}

static const char* try_the_builder(void) {
  void* (*builder_new)(void) = function("libgtk-3.so.0", "gtk_builder_new");
  unsigned (*add_from_string)(void*, const char*, long, void**) =
      function("libgtk-3.so.0", "gtk_builder_add_from_string");
  void (*connect_signals)(void*, void*) = function("libgtk-3.so.0", "gtk_builder_connect_signals");
  void* (*get_object)(void*, const char*) = function("libgtk-3.so.0", "gtk_builder_get_object");
  unsigned long (*type_from_name)(const char*) = function("libgobject-2.0.so.0", "g_type_from_name");
  unsigned (*signal_lookup)(const char*, unsigned long) = function("libgobject-2.0.so.0", "g_signal_lookup");
  int (*handler_pending)(void*, unsigned, unsigned, int) =
      function("libgobject-2.0.so.0", "g_signal_has_handler_pending");
  if (!builder_new || !add_from_string || !connect_signals || !get_object || !type_from_name || !signal_lookup ||
      !handler_pending) {
    return "the toolkit is not loaded";
  }
  void* builder = builder_new();
  if (!add_from_string(builder, kDescription, -1, NULL)) return "the description was refused";
  connect_signals(builder, NULL);
  unsigned clicked = signal_lookup("clicked", type_from_name("GtkButton"));
  return handler_pending(get_object(builder, "button"), clicked, 0, 0) ? "connected" : "not connected";
}

__attribute__((visibility("default"))) int gtk_init_check(int* argc, char*** argv) {
  int (*real)(int*, char***) = (int (*)(int*, char***))function("libgtk-3.so.0", "gtk_init_check");
  int started = real(argc, argv);
  /* The shell's own call comes first; the web engine calls it again. */
  static int probed = 0;
  const char* path = getenv("KIOSQUE_BUILDER_PROBE_LOG");
  FILE* log = path != NULL && !probed++ ? fopen(path, "w") : NULL;
  if (log != NULL) {
    fputs(started ? try_the_builder() : "the toolkit did not start", log);
    fclose(log);
  }
  return started;
}
