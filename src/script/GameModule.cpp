#include "script/ScriptBinder.h"

// The built-in module "game": eleven classes of foreign static methods. The
// comments are the story authors' reference.
const char* gameModuleSource()
{
    return R"wren(// Module "game": the story scripts' way into the machine.
// Every method is static: write Mail.send(...), never Mail.new().
// Functions passed as arguments are written Fn.new { ... } or Fn.new {|x| ... }.

// The player's mailbox.
class Mail {
  // Stores a message in the inbox at once (no new-mail notice); returns its id.
  foreign static send(from, to, subject, body)
  // The same into another folder ("Inbox", "Sent", "Drafts", "Trash" or any name).
  foreign static sendTo(from, to, subject, body, folder)
  // Reads a mail text file (header lines From:, To:, Subject:, Date:, an
  // empty line, then the body); returns the id, or "" when it has neither
  // a sender nor a subject.
  foreign static sendFile(path)
  foreign static sendFile(path, folder)
  foreign static remove(id)
  foreign static clear(folder)
  // Opens or flashes the mail window as for new mail.
  foreign static notify()
  // Runs an SQL seed file against the save, then reloads the mailbox.
  foreign static seed(path)
  // With a gate: waits undelivered until the gate holds. Without: delivered
  // at once with a new-mail notice.
  foreign static add(id, folder, from, to, subject, date, body, gate)
  foreign static isRead(id)
  // fn runs (with no argument) once the mail has been read; at once when it
  // already is.
  foreign static onRead(id, fn)
  // Delivers a gated mail without testing its gate.
  foreign static deliver(id)
  foreign static markRead(id)
  foreign static move(id, folder)
  // Moves every mail of one folder into another.
  foreign static archive(srcFolder, destFolder)
}

// The forum sites.
class Forum {
  foreign static seed(path)
  // The page for a forum address, a "redirect:" answer, or "".
  foreign static render(url)
  foreign static addThread(id, boardId, title, author, createdAt, gate)
  // Released later when its gate holds.
  foreign static addPost(threadId, author, postedAt, body, gate)
  // posted true: visible at once.
  foreign static addPost(threadId, author, postedAt, body, gate, posted)
  // A prepared answer the player can post; posting sets PlayerActions/flag.
  foreign static addReplyPrompt(threadId, gate, prompt, author, body, date, flag)
  foreign static setPlayerUsername(siteId, username)
  // Posts the thread's open reply prompt; true when it set a flag.
  foreign static reply(threadId)
  foreign static threadExists(id)
  foreign static postCount(threadId)
  // The player has opened the thread.
  foreign static hasVisited(threadId)
  // Nothing new in the thread since the player last saw it.
  foreign static isThreadRead(threadId)
  foreign static markAllRead()
}

// The blog sites.
class Blog {
  foreign static seed(path)
  foreign static render(url)
  foreign static addArticle(id, siteId, title, author, date, summary, body, gate)
  foreign static articleExists(id)
}

// The in-game web.
class Web {
  // fn receives the full address and returns the page's HTML, or null to
  // let later routes and the static pages answer.
  foreign static serve(pattern, fn)
  // The static page for an address, bypassing the script routes.
  foreign static load(url)
  foreign static homeUrl
  foreign static homeUrl=(url)
  foreign static addBookmark(name, url)
}

// Settings and story flags, by section and key; values are strings.
class Registry {
  foreign static get(section, key)
  foreign static get(section, key, defaultVal)
  // 0 (or the default) when the value is empty or not a number.
  foreign static getInt(section, key)
  foreign static getInt(section, key, defaultVal)
  // Stored at once; onChange functions run on the next frame.
  foreign static set(section, key, value)
  foreign static setInt(section, key, value)
  // Does nothing: every set is stored at once.
  foreign static save()
  // fn receives the new value once per change, one frame later.
  foreign static onChange(section, key, fn)
}

// The in-game file system; paths are separated by "/" and start below the desktop.
class FS {
  foreign static readFile(path)
  // Creates the file and any missing folders.
  foreign static writeFile(path, content)
  foreign static createFile(path)
  foreign static createFolder(path)
  // false when missing or protected.
  foreign static remove(path)
  foreign static rename(path, newName)
  // The new path, or "" when refused.
  foreign static move(path, destFolder)
  foreign static exists(folder, name)
  // The names of a folder's entries.
  foreign static list(path)
  foreign static setDate(path, date)
  // A protected entry cannot be removed or renamed.
  foreign static protect(path, val)
}

// Time, session and the desktop.
class Game {
  // fn runs after that many seconds of play.
  foreign static after(seconds, fn)
  // fn runs once the play time reaches that many seconds.
  foreign static atElapsed(seconds, fn)
  // fn runs delaySeconds after PlayerActions/flag became "true".
  foreign static afterFlag(flag, delaySeconds, fn)
  foreign static log(message)
  // A file of the installation as text; "" when it cannot be read.
  foreign static loadAsset(path)
  // "mail", "browser", "calculator", "notepad", "terminal", "imageviewer", "mediaplayer".
  foreign static launch(appName)
  // "YYYY-MM-DD".
  foreign static date()
  foreign static dateOffset(days)
  // "HH:MM".
  foreign static time()
  foreign static dayOfWeek()
  foreign static dayOfWeekFor(dateStr)
  foreign static hour()
  foreign static minute()
  foreign static setClock(hour, minute)
  foreign static setDate(dateStr)
  // In-game seconds per second of play.
  foreign static setClockRate(rate)
  foreign static clockRate()
  foreign static session()
  // Notes the next day: the session and day counters move on to it when
  // the machine shuts down, ready for the next power-on.
  foreign static advanceSession(nextDate, bootHour, bootMinute)
  // As if the player chose Shut Down (on the next frame).
  foreign static shutdown()
  // The night's work is done: a shut down from now on does not start the
  // night again from its start.
  foreign static nightDone()
  // fn runs (with no argument) whenever the machine is about to shut down,
  // by the player's Shut Down or by Game.shutdown(). When it returns true
  // the machine stays on: the story then shuts it down itself. A later call
  // replaces the function.
  foreign static onShutdown(fn)
  foreign static flashStart()
  foreign static stopFlashStart()
  // True when this day goes on where the player left it (Continue after a
  // quit or a closed window); false when it starts (a new game, Power On,
  // or Continue after the machine was shut down).
  foreign static resumed
  // Minimises the application windows: the desktop in full view.
  foreign static showDesktop()
}

// The webcam scenes.
class Webcam {
  foreign static showGroup(scene, group)
  foreign static hideGroup(scene, group)
  // Angle in degrees about the axis.
  foreign static rotateGroup(scene, group, axisX, axisY, axisZ, angle)
  foreign static translateGroup(scene, group, dx, dy, dz)
  foreign static resetGroup(scene, group)
  foreign static setCamera(scene, name)
  // 1, 2 or 4.
  foreign static setSSAA(factor)
  foreign static getSSAA()
  foreign static setProfile(on)
}

// The bedtime reminder in the tray.
class NightOwl {
  foreign static enable()
  foreign static disable()
  foreign static enabled
  // A list of "H:M" texts.
  foreign static setTimes(times)
  foreign static setMessage(time, message)
  // Shows the text as a balloon at once.
  foreign static fire(message)
  // Takes the balloon down while it shows the text (or drops the text
  // before it is shown); another balloon stays.
  foreign static hide(message)
  foreign static reset()
  // While true, no gated mail is delivered.
  foreign static windDown
  foreign static windDown=(val)
}

// The terminal.
class Terminal {
  // fn receives the command and its arguments as a list and returns the
  // text to print, or null for "command not found". The description is
  // the line help shows beside the command.
  foreign static register(command, fn)
  foreign static register(command, description, fn)
  // Every command line goes to fn while the context is on top.
  foreign static pushContext(prompt, fn)
  foreign static popContext()
  foreign static setStatus(text)
  foreign static clearStatus()
  foreign static move(row, col)
  foreign static attrset(fg, bg)
  foreign static addch(ch)
  foreign static addstr(s)
  foreign static clear()
  foreign static clrtoeol()
  foreign static cols
  foreign static rows
  // Full-screen text mode: onKey(key, mods), onTick(seconds).
  foreign static enterTUI(onKey, onTick)
  foreign static exitTUI()
  foreign static showImage(path)
}

// The storefront.
class Steam {
  foreign static setPresence(task)
  foreign static clearPresence()
  foreign static timelineEvent(title, description)
}
)wren";
}
