// Runs at the start of every day, before that day's script: what the desk
// machine offers on every night (web pages, terminal commands) and the
// small helpers the day scripts share.
import "game" for Blog, Forum, Game, Mail, NightOwl, Registry, Terminal, Web, Webcam

class Desk {
  // The first time the player does something, the desk remembers it.
  static noteRead(what) {
    if (!flag(what)) {
      Registry.set("PlayerActions", what, "true")
      Game.log("desk: %(what)")
    }
  }
  static flag(name) { Registry.get("PlayerActions", name) == "true" }
  // Story state that is not a player action.
  static story(key) { Registry.get("Story", key) }
  static setStory(key, value) { Registry.set("Story", key, value) }
  // Lines for the terminal, which wants a carriage return before each feed.
  static lines(list) { list.join("\r\n") }
  // One line of the camera event log, kept in the save: now, or at a time
  // of the machine's own ("YYYY-MM-DD HH:MM").
  static logEvent(text) { logEventAt(now, text) }
  static logEventAt(when, text) {
    var log = story("cam_log")
    setStory("cam_log", (log == "" ? "" : log + "\n") + when + "  " + text)
  }
  // The machine's date and time, as mail and posts are dated.
  static now { Game.date() + " " + Game.time() }
  // "HH:MM" for a number of minutes after midnight (any number of days on).
  static clockText(minutes) {
    var t = (minutes % 1440 + 1440) % 1440
    var h = (t / 60).floor
    var m = t % 60
    return (h < 10 ? "0" : "") + "%(h):" + (m < 10 ? "0" : "") + "%(m)"
  }
  // The time of day some minutes ago.
  static minutesAgo(minutes) { clockText(Game.hour() * 60 + Game.minute() - minutes) }
  // A line for the terminal, folded at its blanks into lines that fit the
  // terminal's width (a line as wide as the grid would leave an empty row
  // under it); the lines after the first are indented by `indent` blanks.
  static fold(line, indent) {
    var width = Terminal.cols - 1
    var out = []
    var rest = line
    while (rest.count > width) {
      var cut = width
      while (cut > indent && rest[cut] != " ") cut = cut - 1
      if (cut <= indent) break // a word longer than the line: left whole
      out.add(rest[0...cut].trimEnd())
      rest = pad("", indent) + rest[cut..-1].trimStart()
    }
    out.add(rest)
    return out
  }
  // Text padded with blanks to a width, for the terminal's columns.
  static pad(text, width) {
    var t = "%(text)"
    while (t.count < width) t = t + " "
    return t
  }
}

// A night of the story: its date and start time, what the player still has
// to do, its reminders and its end. The date turns when the clock passes
// midnight (the clock itself never changes it). A night the player left
// without shutting down (a quit, a closed window) goes on where it was left.
// A night shut down before its work was done starts again at its own time,
// and the desk says in a mail what is still open. A night whose work is done
// leaves the last action's result in view a moment, then winds down with its
// farewell over the taskbar for a minute, and shuts the machine down; only
// then does the save move on to the next night, and only then is anything
// of that night released. The windows stay where the player has them all
// the while: what the night answered last (a reply on a forum, say) stays
// readable for a minute and more, until the machine goes down.
class Night {
  // Seconds the last action's result stays in view before the wind-down,
  // and the length of the wind-down itself (seconds of play).
  static resultSeconds { __resultSeconds == null ? 8 : __resultSeconds }
  static resultSeconds=(value) { __resultSeconds = value }
  static windDownSeconds { __windDownSeconds == null ? 60 : __windDownSeconds }
  static windDownSeconds=(value) { __windDownSeconds = value }

  // number: the night; date, hour, minute: its start; again: whether it has
  // run before; tasks: [flag, what is still to do, and optionally a short
  // name for the reminders, and optionally false: named by the reminders
  // while it is open, but the night signs off without it] in order; next:
  // the next night's [date, hour, minute], or null for the last; farewell:
  // the wind-down text.
  static begin(number, date, hour, minute, again, tasks, next, farewell) {
    __number = number
    __again = again
    __tasks = tasks
    __next = next
    __farewell = farewell
    watchMidnight(date)
    // The play time of the night's start, kept in the save: what comes a
    // while into the night (Night.after) still comes when the night is
    // continued. A night that starts again after an early shut down has had
    // what it did taken back, and counts again from its new start.
    if (again && !Game.resumed && !ended) {
      Registry.set("PlayerActions", begunFlag, "")
      Registry.set("PlayerActions", begunFlag + "_at", "")
    }
    Desk.noteRead(begunFlag)
    if (ended) {
      // The work was done but the machine went off before it shut down: the
      // wind-down comes again.
      if (Game.session() == number) Game.after(3) { close() }
      return
    }
    refreshReminders()
    if (!again) return
    if (Game.resumed) {
      Game.log("night %(number) goes on at %(Game.time())")
      // The desk's mail of a night started again, cut off before it came,
      // still comes.
      if (Desk.story(remindKey) == "true") Game.after(4) { remind() }
      // Its work done before a kill cut off the story's answer: the night
      // ends now, as it would have then.
      if (tasksLeft.count == 0) check()
      return
    }
    Game.setDate(date)
    Game.setClock(hour, minute)
    Game.log("night %(number) starts again at %(Game.time())")
    // Due from the start on, which goes into the save whole, until remind()
    // has sent it.
    Desk.setStory(remindKey, "true")
    Game.after(4) { remind() }
  }
  static remindKey { "night%(__number)_open_due" }
  static begunFlag { "night%(__number)_begun" }
  static ended { Desk.story("day%(__number)_end") == "true" }
  // fn runs once, `seconds` of play after the night first started, unless
  // the night has ended by then; a night continued later runs what is still
  // due (at once when it is overdue). key: the story key that remembers it
  // ran. Called after Night.begin.
  static after(seconds, key, fn) {
    if (Desk.story(key) == "true") return
    Game.afterFlag(begunFlag, seconds) {
      if (Desk.story(key) != "true" && !ended) {
        Desk.setStory(key, "true")
        fn.call()
      }
    }
  }
  // The night's first step is a mail: a moment after the machine has
  // started up on a new night, MAIL waits on the taskbar with it (its
  // button flashing unless its window is the one in front) and the balloon
  // names it, unless it has been read by then. The balloon goes once the
  // mail is read. The wait counts from the night's second frame: the first
  // one's time step holds the start-up itself. A night that has run before
  // does not say it again. Called after Night.begin.
  static pointAtMail(id, from, subject) {
    if (__again) return
    var words = "%(from) has mailed you: \"%(subject)\". Read it in MAIL, on the taskbar."
    Game.after(0) {
      Game.after(6) {
        if (!Mail.isRead(id) && !ended) pointAt(id, words)
      }
    }
  }
  // MAIL waits on the taskbar with the mail, its button flashing unless its
  // window is the one in front, and the balloon says the words until the
  // mail is read.
  static pointAt(id, words) {
    Game.launch("mail")
    NightOwl.fire(words)
    Mail.onRead(id) { NightOwl.hide(words) }
  }
  // The night's reminders: one every half hour from the first ("HH:MM")
  // until the morning, each naming what is still open when it comes.
  static remindFrom(first) {
    var parts = first.split(":")
    var at = Num.fromString(parts[0]) * 60 + Num.fromString(parts[1])
    if (at < 720) at = at + 1440
    var times = []
    while (at <= 1440 + 360) {
      times.add(Desk.clockText(at))
      at = at + 30
    }
    __times = times
    NightOwl.setTimes(times)
    refreshReminders()
  }
  static refreshReminders() {
    if (__times == null || __tasks == null) return
    // Once nothing is open, no reminder comes.
    if (tasksLeft.count == 0) {
      NightOwl.setTimes([])
      return
    }
    var open = []
    for (t in __tasks) if (!Desk.flag(t[0])) open.add(t.count > 2 ? t[2] : t[1].split("\n")[0])
    for (time in __times) {
      NightOwl.setMessage(time, "It is %(time). Your shift is not signed off. Still open: " + open.join("; ") + ".")
    }
  }
  static tasksLeft {
    var left = []
    for (t in __tasks) if (needed(t) && !Desk.flag(t[0])) left.add(t[1])
    return left
  }
  static needed(task) { task.count < 4 || task[3] }
  // The desk's word on what is still open tonight: a mail, pointed at as
  // the night's first mail is.
  static remind() {
    Desk.setStory(remindKey, "")
    var left = tasksLeft
    if (left.count == 0) return check()
    var id = "night%(__number)_open"
    Mail.remove(id)
    Mail.add(id, "inbox", "Building Monitor <monitor@korvel-works.net>", "night desk <desk@korvel-works.net>",
      "Shift not signed off", Desk.now,
      "The desk went off before the shift was signed off.\n\nStill open tonight:\n\n- " + left.join("\n- ") +
      "\n\nThe shift signs off by itself once these are done.", "")
    pointAt(id, "Your shift is not signed off yet. The Building Monitor has mailed you what is still open.")
    Game.log("still open: " + left.map {|t| t.replace("\n  ", " ") }.join(" | "))
  }
  // Ends the night once every task is done: the result of what the player
  // just did stays in view a moment, then the night winds down.
  static check() {
    refreshReminders()
    if (tasksLeft.count > 0 || ended) return
    markEnded()
    Game.after(resultSeconds) { close() }
  }
  // Ends the night another way than by its tasks (the player's own shut
  // down, say): it winds down at once, with a farewell of its own.
  static finish(farewell) {
    if (ended) return
    __farewell = farewell
    markEnded()
    close()
  }
  // fn runs as the night winds down, with its farewell.
  static atWindDown(fn) { __atWindDown = fn }
  static markEnded() {
    Desk.setStory("day%(__number)_end", "true")
    // A shut down from here on does not start the night again.
    Game.nightDone()
    Game.log("night %(__number) is done")
  }
  // The wind-down: the save notes the next night (a shut down from here on
  // leads to it, and its mail and posts wait for it), no more reminders, the
  // farewell over the taskbar, the windows left as they are; then the
  // machine goes down.
  static close() {
    if (__next != null && Game.session() == __number) Game.advanceSession(__next[0], __next[1], __next[2])
    NightOwl.windDown = true
    NightOwl.setTimes([])
    NightOwl.fire(__farewell)
    if (__atWindDown != null) __atWindDown.call()
    Game.log("night %(__number) winds down")
    Game.after(windDownSeconds) { Game.shutdown() }
  }
  // The date turns at every midnight the clock passes, on a night and on
  // the closed desk after the last one alike: the clock went from the
  // evening to the morning since it was last looked at. date: the night's
  // own; a night starts in its evening, so a morning on that date is one
  // whose midnight passed before the watch began (a start just after it).
  static watchMidnight(date) {
    __watch = __watch == null ? 1 : __watch + 1
    __evening = null
    watchMidnight(date, __watch)
  }
  static watchMidnight(date, watch) {
    Game.after(2) {
      if (watch != __watch) return
      var evening = Game.hour() >= 12
      if (__evening == null) __evening = Game.date() == date
      if (__evening && !evening) {
        Game.setDate(Game.dateOffset(1))
        Game.log("the date turns: %(Game.date())")
      }
      __evening = evening
      watchMidnight(date, watch)
    }
  }
}

// The cameras of the building as the desk knows them: number, feed, place.
class Cameras {
  static all {
    var list = [[1, "parking_lot", "GARAGE B1"], [2, "server_room", "SERVER ROOM"], [3, "hallway", "HALL B, 3RD FLOOR"]]
    if (Desk.flag("saw_cam4")) list.add([4, "stairwell", "(not on plan)"])
    return list
  }
  static find(number) {
    for (c in all) if (c[0] == number) return c
    return null
  }
  // Camera 3 goes quiet on the first night and stays lost until the desk
  // reboots it; its feed shows the lost signal while it lasts.
  static cam3Lost { Desk.story("cam3_lost") != "" && Desk.story("cam3_back") == "" }
  static loseCam3() {
    if (Desk.story("cam3_lost") != "") return false
    Desk.setStory("cam3_lost", Game.time())
    Desk.logEvent("CAM03 signal lost")
    showSignal()
    return true
  }
  // Why the desk reboots no camera now (the story's end, say), or null.
  static refusal { __refusal }
  static refusal=(why) { __refusal = why }
  static showSignal() {
    if (cam3Lost) {
      Webcam.showGroup("hallway", "no_signal")
    } else {
      Webcam.hideGroup("hallway", "no_signal")
    }
  }
}

// The forums and the blog are built from the save on every visit. A forum
// shows the time of the desk's visit before tonight's as its last visit.
class Visits {
  static serve(site) {
    Web.serve(site) {|url|
      visit(site)
      return Forum.render(url)
    }
  }
  // An account opened for the desk on a site it read as a guest: the site
  // knows it by that name from now on, last on when the account last was;
  // what the desk read before as a guest is not the account's visit.
  static openAccount(site, username, lastOn) {
    Forum.setPlayerUsername(site, username)
    Registry.set("Forum", "last_visit_" + site, lastOn)
    Registry.set("Forum", "seen_" + site, "")
  }
  static visit(site) {
    var seen = Registry.get("Forum", "seen_" + site)
    var night = "%(Game.session())"
    var space = seen.indexOf(" ")
    if (space > 0 && seen[0...space] != night) Registry.set("Forum", "last_visit_" + site, seen[(space + 1)..-1])
    Registry.set("Forum", "seen_" + site, night + " " + Desk.now)
  }
}
for (site in ["lateshift", "falsememory", "nightwatch"]) Visits.serve(site)
Web.serve("halogen") {|url| Blog.render(url) }

// The building's camera page is made by the desk machine itself; the rest of
// the intranet is plain pages.
Web.serve("works.korvel/cams") {|url|
  // Two feeds to a row, so that the whole bank fits the window.
  var cells = []
  for (c in Cameras.all) {
    var note = c[0] == 4 ? "<font color=\"#c00000\"><b>NOT ON PLAN</b></font>" : "recording"
    var picture = "webcam:%(c[1])"
    if (c[0] == 3 && Cameras.cam3Lost) {
      note = "<font color=\"#c00000\"><b>SIGNAL LOST</b></font>"
      picture = "img/snow.gif"
    }
    cells.add("<td><b>CAM0%(c[0])</b> <small>%(c[2])</small> - %(note)<br>" +
      "<img src=\"%(picture)\" width=\"160\" height=\"120\" alt=\"[CAM0%(c[0]) %(c[2])]\"></td>")
  }
  if (cells.count % 2 == 1) cells.add("<td></td>")
  var rows = ""
  var i = 0
  while (i < cells.count) {
    rows = rows + "<tr valign=\"top\">" + cells[i] + cells[i + 1] + "</tr>\n"
    i = i + 2
  }
  var log = Desk.story("cam_log")
  if (log == "") log = "(no events)"
  // Newest first, so that tonight's events are in view.
  var events = []
  for (line in log.split("\n")) events.insert(0, line)
  Game.log("camera page: %(Game.dayOfWeek()) %(Game.date()), %(Game.time())")
  return "<html><head><title>KORVEL Works - cameras</title></head>" +
    "<body bgcolor=\"#101018\" text=\"#c8d0c0\" link=\"#80c0ff\">" +
    "<h2>KORVEL Works - building cameras</h2>" +
    "<p><small>Night desk view. %(Game.dayOfWeek()) %(Game.date()), %(Game.time()).</small></p>" +
    "<table border=\"1\" cellpadding=\"4\">" + rows + "</table>" +
    "<h3>Event log</h3><p><small>Newest first.</small></p><p><tt>" + events.join("<br>") + "</tt></p>" +
    "<p><a href=\"works.korvel/index.html\">Intranet home</a></p></body></html>"
}

// camctl: the camera controller, from the desk's terminal.
Terminal.register("camctl", "Camera control: status, view N, reboot N") {|args|
  var cmd = args.count > 1 ? args[1] : "status"
  var number = args.count > 2 ? Num.fromString(args[2]) : null
  if (cmd == "status") {
    var out = [Desk.pad("CAM", 5) + Desk.pad("FEED", 14) + "PLACE"]
    for (c in Cameras.all) {
      out.add(Desk.pad(" %(c[0])", 5) + Desk.pad(c[1], 14) + c[2] + (c[0] == 3 && Cameras.cam3Lost ? "  SIGNAL LOST" : ""))
    }
    return Desk.lines(out)
  }
  if (cmd != "view" && cmd != "reboot") return "usage: camctl [status | view N | reboot N]"
  var cam = number == null ? null : Cameras.find(number)
  if (cam == null) return "camctl: no camera %(args.count > 2 ? args[2] : "given")"
  if (cmd == "view") {
    if (cam[0] == 3 && Cameras.cam3Lost) return "camctl: CAM03 %(cam[2]): no signal. camctl reboot 3"
    Terminal.showImage(cam[1])
    Desk.noteRead("viewed_cam%(cam[0])")
    return "camctl: showing CAM0%(cam[0]) %(cam[2])"
  }
  if (Cameras.refusal != null) return "camctl: " + Cameras.refusal
  // Camera 3 is rebooted once it has gone quiet, not before.
  if (cam[0] == 3 && Desk.story("cam3_lost") == "") return "camctl: CAM03 is recording. Nothing to reboot."
  var out = ["camctl: CAM0%(cam[0]) power off ... ok", "camctl: CAM0%(cam[0]) power on .... ok",
    "camctl: CAM0%(cam[0]) sync ........ " + (cam[0] == 4 ? "ok (who is this for?)" : "ok")]
  Desk.logEvent("CAM0%(cam[0]) rebooted from the desk")
  if (cam[0] == 3 && Cameras.cam3Lost) {
    Desk.setStory("cam3_back", Game.time())
    Cameras.showSignal()
    Desk.logEvent("CAM03 signal restored")
    out.add("camctl: CAM03 signal ...... restored")
  }
  if (!Desk.flag("rebooted_cam%(cam[0])")) Desk.setStory("cam%(cam[0])_rebooted_at", Game.time())
  Desk.noteRead("rebooted_cam%(cam[0])")
  return Desk.lines(out)
}

// mux: the multiplexer's own console, a prompt of its own until "exit".
Terminal.register("mux", "Multiplexer console") {|args|
  Terminal.pushContext("mux> ") {|line|
    var cmd = line[0]
    if (cmd == "exit" || cmd == "quit") {
      Terminal.popContext()
      Game.log("mux console closed")
      return "mux: console closed"
    }
    if (cmd == "inputs") {
      var out = ["IN  CAMERA  STATE"]
      for (c in Cameras.all) {
        var state = c[0] == 4 ? "LOCKED (no cable)" : (c[0] == 3 && Cameras.cam3Lost ? "LOST" : "LOCKED")
        out.add(" %(c[0])  CAM0%(c[0])   " + state)
      }
      return Desk.lines(out)
    }
    if (cmd == "log") {
      var log = Desk.story("cam_log")
      if (log == "") return "(no events)"
      // Each event on a line of its own; one too wide for the terminal goes
      // on under its text, past the time.
      var out = []
      for (line in log.split("\n")) out.addAll(Desk.fold(line, 18))
      return Desk.lines(out)
    }
    if (cmd == "help") return "inputs   log   exit"
    return null
  }
  Game.log("mux console opened")
  return "KORVEL MX-16 multiplexer console. Type help."
}

// muxview: the multiplexer's live picture of its inputs, full screen.
// From the second night on, a fourth input comes up while it is watched,
// and with it input 3 goes to snow; once the desk has seen input 4, the
// picture shows both from the start, as the balloons, the mux log and the
// other tools do. The snow is
// this view's alone: input 3 stays locked and recording (the camera page,
// camctl and the mux console say so), and the view says as much. Only a
// camera 3 that is really lost shows as lost, with its reboot.
class MuxView {
  static start() {
    __t = 0
    __drawn = -1
    Terminal.enterTUI(Fn.new {|key, mods|
      if (key == "q" || key == "escape") {
        Terminal.exitTUI()
        Game.log("muxview closed")
      }
    }, Fn.new {|dt|
      __t = __t + dt
      var step = (__t * 2).floor
      if (step != __drawn) {
        __drawn = step
        draw()
      }
    })
  }
  static haunted { Game.session() >= 2 }
  static draw() {
    Terminal.attrset(7, 0)
    Terminal.clear()
    Terminal.attrset(15, 1)
    Terminal.move(0, 0)
    Terminal.addstr(" KORVEL MX-16  LIVE INPUTS          %(Game.date()) %(Game.time())   q: quit ".trim())
    Terminal.clrtoeol()
    Terminal.attrset(7, 0)
    var inputs = [[1, "GARAGE B1"], [2, "SERVER ROOM"], [3, "HALL B"]]
    var lost = Cameras.cam3Lost
    var seen = Desk.flag("saw_cam4")
    if (haunted && (seen || __t > 2)) inputs.add([4, "STAIRWELL"])
    var four = inputs.count == 4
    var snow = lost || four
    var row = 3
    for (i in inputs) {
      Terminal.move(row, 4)
      var bar = "##########"
      var state = "OK"
      if (i[0] == 3 && snow) {
        bar = ":.:..:.:.:"
        state = lost ? "LOST" : "OK  (snow on this view only)"
      }
      if (i[0] == 4) state = "OK  (no cable on input 4)"
      Terminal.attrset(i[0] == 4 ? 12 : 10, 0)
      Terminal.addstr("IN %(i[0])  %(i[1])")
      Terminal.move(row, 28)
      Terminal.addstr("[%(bar)]  %(state)")
      row = row + 2
    }
    if (four && !Desk.flag("saw_cam4")) {
      Desk.logEvent("input 4 came up: STAIRWELL")
      Desk.noteRead("saw_cam4")
    }
    // The multiplexer writes down, once a night, what its view did to 3.
    var noted = "mux_snow_night%(Game.session())"
    if (four && snow && !lost && Desk.story(noted) == "") {
      Desk.setStory(noted, Game.time())
      Desk.logEvent("live view: input 3 to snow while 4 is up; CAM03 recording")
      Game.log("muxview: input 3 to snow while input 4 is up")
    }
    var foot = ["All inputs locked."]
    if (lost) {
      foot = ["Input 3 lost. Reboot it: camctl reboot 3"]
    } else if (snow) {
      foot = ["Input 3 is locked and recording. This view shows it as snow while 4 is up."]
    }
    if (four) foot.add("Input 4 has no camera wired to it.")
    Terminal.attrset(7, 0)
    row = Terminal.rows - 1 - foot.count
    for (line in foot) {
      Terminal.move(row, 4)
      Terminal.addstr(line)
      row = row + 1
    }
  }
}
Terminal.register("muxview", "Live view of the multiplexer inputs") {|args|
  MuxView.start()
  return ""
}

// Camera 3's feed as the night finds it.
Cameras.showSignal()

// The first visit to the camera page is remembered.
Registry.onChange("PlayerActions", "browsed_works.korvel") {|value|
  if (value == "true") Game.log("desk: camera page seen")
}

// The desk's favorites, put back on every night (favorites last for the run
// only): the forum the last night man asked, and once the handover has been
// read, the camera page.
Web.addBookmark("The Late Shift", "lateshift")
Mail.onRead("day1_handover") { Web.addBookmark("Building cameras", "works.korvel/cams") }

// DAVAZED's home page is the home network's, unless the night's story has
// made it another (a night that starts again has had that taken back).
Web.homeUrl = "home.korvel"
