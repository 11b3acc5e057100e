// Starting at day 2: what the player would have done on the first night.
import "game" for Registry, Mail, Game

Game.setDate("1999-11-09")
Game.setClock(22, 15)
Registry.set("Story", "day1_seeded", "true")
Registry.set("PlayerActions", "read_handover", "true")
Mail.add("day1_handover", "inbox", "Marguerite Vance <mvance@korvel-works.net>",
  "night desk <desk@korvel-works.net>", "Your first night", "Mon, 08 Nov 1999 22:35",
  "Hello,\n\nWelcome to the night desk. The handover notes are on the desktop.\n\n- M.", "")
Mail.markRead("day1_handover")
