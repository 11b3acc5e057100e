/*
 * wren_run FILE
 *
 * Runs a Wren script from the command line. FILE is run as a module named
 * by its path without the ".wren" extension. Imported modules are named by
 * their paths, which are also where their sources are read from
 * (NAME.wren):
 *   - a name that starts with "./" or "../" is relative to the folder of the
 *     module that imports it ("./b" imported by "./tests/lib/a" is
 *     "./tests/lib/b");
 *   - any other name is relative to the folder of FILE.
 * Every module name is a path with its "." and ".." steps taken out, so two
 * spellings of one file are one module, and a relative path that does not
 * climb out of the current folder starts with "./" ("tests/a.wren" runs as
 * "./tests/a"), as errors and stack traces then show it. "meta" and
 * "random" are the VM's own modules.
 *
 * System output goes to standard output, errors to standard error:
 *   [module line N] Error at 'x': message        (compile errors)
 *   message / [module line N] in method          (runtime error and trace)
 *   (N frames left out)                          (the middle of a long trace)
 *
 * Exit status: 0 on success, 65 after a compile error, 70 after a runtime
 * error, 64 for bad usage, 66 when FILE cannot be read.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wren.h"

static char* readFile(const char* path)
{
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;

  if (fseek(file, 0, SEEK_END) != 0) { fclose(file); return NULL; }
  long size = ftell(file);
  if (size < 0) { fclose(file); return NULL; }
  rewind(file);

  char* buffer = (char*)malloc((size_t)size + 1);
  if (buffer == NULL) { fclose(file); return NULL; }
  size_t read = fread(buffer, 1, (size_t)size, file);
  fclose(file);
  if (read != (size_t)size) { free(buffer); return NULL; }
  buffer[size] = '\0';
  return buffer;
}

static char* copyString(const char* text, size_t length)
{
  char* result = (char*)malloc(length + 1);
  if (result == NULL) return NULL;
  memcpy(result, text, length);
  result[length] = '\0';
  return result;
}

/* The folder of the script being run, with its trailing "/" (empty for the
   current folder): names that are not relative start from there. */
static char* scriptFolder = NULL;

static int isBuiltInModule(const char* name)
{
  return strcmp(name, "meta") == 0 || strcmp(name, "random") == 0;
}

static int isRelative(const char* name)
{
  return strncmp(name, "./", 2) == 0 || strncmp(name, "../", 3) == 0;
}

static int isParentStep(const char* step, size_t length)
{
  return length == 2 && step[0] == '.' && step[1] == '.';
}

/* [path] with its "." and empty steps left out and each ".." step taking
   back the step before it (kept when there is none to take back, dropped
   at the root); a leading "/" stays. Returns a new string. */
static char* normalisePath(const char* path)
{
  char* result = (char*)malloc(strlen(path) + 2);
  if (result == NULL) return NULL;
  size_t out = 0;
  if (path[0] == '/') result[out++] = '/';
  const size_t first = out;
  /* Steps written that a ".." can take back: they follow any ".." kept. */
  size_t named = 0;
  const char* p = path;
  while (*p != '\0')
  {
    while (*p == '/') p++;
    const char* step = p;
    while (*p != '\0' && *p != '/') p++;
    size_t stepLength = (size_t)(p - step);
    if (stepLength == 0 || (stepLength == 1 && step[0] == '.')) continue;
    if (isParentStep(step, stepLength))
    {
      if (named > 0)
      {
        while (out > first && result[out - 1] != '/') out--;
        if (out > first) out--;
        named--;
        continue;
      }
      if (first > 0) continue;
    }
    else
    {
      named++;
    }
    if (out > first) result[out++] = '/';
    memcpy(result + out, step, stepLength);
    out += stepLength;
  }
  if (out == 0) result[out++] = '.';
  result[out] = '\0';
  return result;
}

/* The module name for [path]: normalised, and with "./" in front when it
   is relative and does not start with "..". Returns a new string. */
static char* moduleNameForPath(const char* path)
{
  char* normal = normalisePath(path);
  if (normal == NULL || normal[0] == '/' || strcmp(normal, ".") == 0 || strcmp(normal, "..") == 0 ||
      strncmp(normal, "../", 3) == 0)
    return normal;
  size_t length = strlen(normal);
  char* named = (char*)malloc(length + 3);
  if (named != NULL)
  {
    memcpy(named, "./", 2);
    memcpy(named + 2, normal, length + 1);
  }
  free(normal);
  return named;
}

/* Names an imported module by its path; see the top of this file. */
static const char* resolveModule(WrenVM* vm, const char* importer, const char* name)
{
  (void)vm;
  if (isBuiltInModule(name)) return name;
  const char* base = scriptFolder;
  size_t baseLength = strlen(scriptFolder);
  if (isRelative(name) && importer != NULL)
  {
    const char* slash = strrchr(importer, '/');
    base = importer;
    baseLength = slash == NULL ? 0 : (size_t)(slash - importer) + 1;
  }
  size_t nameLength = strlen(name);
  char* joined = (char*)malloc(baseLength + nameLength + 1);
  if (joined == NULL) return NULL;
  memcpy(joined, base, baseLength);
  memcpy(joined + baseLength, name, nameLength + 1);
  char* resolved = moduleNameForPath(joined);
  free(joined);
  return resolved;
}

static void freeLoadedSource(WrenVM* vm, const char* name,
                             WrenLoadModuleResult result)
{
  (void)vm;
  (void)name;
  free((void*)result.source);
}

static WrenLoadModuleResult loadModule(WrenVM* vm, const char* name)
{
  (void)vm;
  WrenLoadModuleResult result;
  result.source = NULL;
  result.onComplete = NULL;
  result.userData = NULL;

  /* The VM serves its own optional modules. */
  if (isBuiltInModule(name)) return result;

  /* The name is the module's path. */
  size_t length = strlen(name);
  char* path = (char*)malloc(length + 6);
  if (path == NULL) return result;
  memcpy(path, name, length);
  memcpy(path + length, ".wren", 6);
  result.source = readFile(path);
  free(path);
  if (result.source != NULL) result.onComplete = freeLoadedSource;
  return result;
}

static void writeOutput(WrenVM* vm, const char* text)
{
  (void)vm;
  fputs(text, stdout);
}

static void reportError(WrenVM* vm, WrenErrorType type, const char* module,
                        int line, const char* message)
{
  (void)vm;
  /* Keep the two streams in order when both go to one terminal. */
  fflush(stdout);
  switch (type)
  {
    case WREN_ERROR_COMPILE:
      fprintf(stderr, "[%s line %d] %s\n", module ? module : "?", line,
              message);
      break;

    case WREN_ERROR_RUNTIME:
      fprintf(stderr, "%s\n", message);
      break;

    case WREN_ERROR_STACK_TRACE:
      /* Without a module: how many frames a long trace left out. */
      if (module == NULL)
        fprintf(stderr, "%s\n", message);
      else
        fprintf(stderr, "[%s line %d] in %s\n", module, line, message);
      break;
  }
}

int main(int argc, const char* argv[])
{
  if (argc != 2)
  {
    fprintf(stderr, "Usage: wren_run FILE\n");
    return 64;
  }

  const char* path = argv[1];
  char* source = readFile(path);
  if (source == NULL)
  {
    fprintf(stderr, "Could not read file \"%s\".\n", path);
    return 66;
  }

  /* The module is named by the path without its extension. */
  size_t pathLength = strlen(path);
  if (pathLength > 5 && strcmp(path + pathLength - 5, ".wren") == 0) pathLength -= 5;
  char* withoutExtension = copyString(path, pathLength);
  char* moduleName = withoutExtension != NULL ? moduleNameForPath(withoutExtension) : NULL;
  free(withoutExtension);
  if (moduleName == NULL)
  {
    free(source);
    return 70;
  }
  /* The folder keeps its trailing "/"; a script in the current folder has
     an empty one. */
  const char* slash = strrchr(path, '/');
  scriptFolder = copyString(path, slash == NULL ? 0 : (size_t)(slash - path) + 1);
  if (scriptFolder == NULL)
  {
    free(moduleName);
    free(source);
    return 70;
  }

  WrenConfiguration config;
  wrenInitConfiguration(&config);
  config.resolveModuleFn = resolveModule;
  config.loadModuleFn = loadModule;
  config.writeFn = writeOutput;
  config.errorFn = reportError;

  WrenVM* vm = wrenNewVM(&config);
  WrenInterpretResult result = wrenInterpret(vm, moduleName, source);
  wrenFreeVM(vm);

  free(moduleName);
  free(scriptFolder);
  free(source);
  fflush(stdout);

  switch (result)
  {
    case WREN_RESULT_COMPILE_ERROR: return 65;
    case WREN_RESULT_RUNTIME_ERROR: return 70;
    default: return 0;
  }
}
