-- The forum sites of the in-game web: sites, boards, members, and the
-- threads and posts the content scheduler releases night by night (min_day)
-- or when the player has done something (gate). Dates are written so that
-- their text order is their time order. The desk reads NIGHTWATCH as a
-- guest until its account is opened, before the second night (day2.wren).

INSERT OR REPLACE INTO forum_sites (id, name, tagline, founded, registered_users, player_username) VALUES
 ('lateshift', 'The Late Shift', 'for people who work while you sleep', '1997-03-02', 1184, 'deskbird'),
 ('falsememory', 'false memory', 'things that did not happen, remembered anyway', '1998-10-31', 213, 'deskbird'),
 ('nightwatch', 'NIGHTWATCH', 'cameras after dark - feeds, gear, glitches', '1996-06-14', 532, 'guest');

INSERT OR REPLACE INTO forum_boards (id, site_id, name, description, sort_order) VALUES
 ('lateshift_breakroom', 'lateshift', 'The Break Room', 'Coffee, vending machines, the radio at 3 am. Anything goes.', 0),
 ('lateshift_gatehouse', 'lateshift', 'Gatehouse', 'Guards, front desks, porters and night managers.', 1),
 ('lateshift_rollover', 'lateshift', 'Rollover Watch', 'Who is working on New Year''s Eve, and what happens to the clocks.', 2),
 ('falsememory_places', 'falsememory', 'Places', 'Rooms, buildings and streets that are not where you left them.', 0),
 ('falsememory_voices', 'falsememory', 'Voices and Signals', 'Radios, phones, monitors. Things that speak when nobody is there.', 1),
 ('nightwatch_feeds', 'nightwatch', 'Feeds', 'Post what your cameras saw. Stills welcome, no faces.', 0),
 ('nightwatch_gear', 'nightwatch', 'Gear', 'Cables, multiplexers, time-lapse decks, infrared.', 1);

INSERT OR REPLACE INTO forum_users (username, display_name, member_since, location, site_id) VALUES
 ('deskbird', 'deskbird', 'Nov 1999', 'the night desk', 'lateshift'),
 ('grey_porter', 'Grey Porter', 'Apr 1997', 'a hotel by the ring road', 'lateshift'),
 ('vendomatic', 'Vendomatic', 'Jan 1998', 'behind the snack machine', 'lateshift'),
 ('kettlehead', 'kettlehead', 'Sep 1998', 'hospital basement', 'lateshift'),
 ('sysop_ls', 'The Sysop', 'Mar 1997', 'under the desk with the server', 'lateshift'),
 ('halfstair', 'halfstair', 'Feb 1999', '', 'falsememory'),
 ('room_nine', 'room nine', 'Dec 1998', '', 'falsememory'),
 ('pale_lamp', 'pale lamp', 'Jul 1999', '', 'falsememory'),
 ('desk_3', 'desk_3', 'Nov 1999', '', 'nightwatch'),
 ('multiplex', 'multiplex', 'Jun 1996', 'east side', 'nightwatch'),
 ('ir_ghost', 'IR ghost', 'Aug 1997', '', 'nightwatch'),
 ('bnc_joe', 'BNC Joe', 'May 1998', 'rack room', 'nightwatch');

-- ---- The Late Shift ---------------------------------------------------------

INSERT OR REPLACE INTO forum_threads (id, board_id, title, author, created_at, pinned, gate, min_day, max_day, posted) VALUES
 ('ls_rules', 'lateshift_breakroom', 'Read this first: house rules', 'sysop_ls', '1997-03-02 01:00', 1, NULL, 1, 0, 0),
 ('ls_radio', 'lateshift_breakroom', 'What is on your radio at 3 am?', 'vendomatic', '1999-11-06 03:12', 0, NULL, 1, 0, 0),
 ('ls_camera3', 'lateshift_gatehouse', 'Camera that drops out at the same time every night', 'grey_porter', '1999-11-08 21:40', 0, NULL, 1, 0, 0),
 ('ls_firstnight', 'lateshift_gatehouse', 'First night on a new desk - tips?', 'kettlehead', '1999-11-07 23:05', 0, NULL, 1, 0, 0),
 ('ls_y2k', 'lateshift_rollover', 'Who else drew the short straw for Dec 31?', 'vendomatic', '1999-11-04 02:30', 0, NULL, 1, 0, 0),
 ('ls_stairwell', 'lateshift_gatehouse', 'Relays that click when nothing is switched', 'kettlehead', '1999-11-09 21:31', 0, NULL, 2, 0, 0),
 ('ls_spout', 'lateshift_breakroom', 'Coffee machines with one good spout', 'vendomatic', '1999-11-09 21:58', 0, NULL, 2, 0, 0);

INSERT INTO forum_posts (thread_id, author, posted_at, body, gate, min_day, max_day, posted) VALUES
 ('ls_rules', 'sysop_ls', '1997-03-02 01:00',
  '<p>1. No names of employers. We all have one and none of them would like it.<br>2. No phone numbers.<br>3. If you are asleep on shift, do not post about it <i>while</i> asleep on shift.</p>', NULL, 1, 0, 0),
 ('ls_radio', 'vendomatic', '1999-11-06 03:12',
  '<p>AM talk, the one where people call in about lights over the reservoir. Keeps me awake better than coffee.</p>', NULL, 1, 0, 0),
 ('ls_radio', 'kettlehead', '1999-11-06 04:40',
  '<p>Static. The basement gets nothing else. After a while you start to hear a station in it anyway.</p>', NULL, 1, 0, 0),
 ('ls_radio', 'grey_porter', '1999-11-07 02:05',
  '<p>Shipping forecast on short wave. I could not point to one of those places on a map and I know all of them by heart.</p>', NULL, 1, 0, 0),
 ('ls_camera3', 'grey_porter', '1999-11-08 21:40',
  '<p>Our car park camera goes black at 02:10 every night for about three minutes. Facilities replaced the cable twice. Same time, to the minute. Anyone seen this before, or am I working in a haunted multi-storey?</p>', NULL, 1, 0, 0),
 ('ls_camera3', 'vendomatic', '1999-11-08 22:02',
  '<p>Timer on the same circuit. Some cleaner plugged a floor polisher into a socket on a timer. Bet you a bag of crisps.</p>', NULL, 1, 0, 0),
 ('ls_camera3', 'kettlehead', '1999-11-08 22:36',
  '<p>Ours did that. It was the multiplexer resetting itself. The manual called it a <i>maintenance cycle</i>. Nobody had ever read the manual.</p>', NULL, 1, 0, 0),
 ('ls_camera3', 'grey_porter', '1999-11-09 02:16',
  '<p>No polisher, no timer. I checked. It went at 02:10 again. When it came back the stairwell door was open and I had locked it at midnight.</p>', NULL, 2, 0, 0),
 ('ls_camera3', 'grey_porter', '1999-11-09 21:50',
  '<p>deskbird - third floor east? Ours is an east stairwell too. Probably nothing. Probably every building has one of those.</p><p>kettlehead has a relay on his doing the same: <a href="lateshift/thread/ls_stairwell">Relays that click when nothing is switched</a>. And somebody on <a href="falsememory">false memory</a> has seen our door: <i>A monitor showing a room before anyone walked into it</i>, top of their front page.</p>', 'flag:posted_camera3', 2, 0, 0),
 ('ls_firstnight', 'kettlehead', '1999-11-07 23:05',
  '<p>Starting on a new desk next week. Big empty office block, just me and the monitors. Anything you wish somebody had told you?</p>', NULL, 1, 0, 0),
 ('ls_firstnight', 'grey_porter', '1999-11-08 00:30',
  '<p>Walk the building once while it is still light, so you know what the noises are. Write everything in the log, even the boring things. <b>Especially</b> the boring things.</p>', NULL, 1, 0, 0),
 ('ls_firstnight', 'sysop_ls', '1999-11-08 01:10',
  '<p>Bring your own mug. Nobody ever washes the one on the desk and you will find out why.</p>', NULL, 1, 0, 0),
 ('ls_y2k', 'vendomatic', '1999-11-04 02:30',
  '<p>Rota is out. I am on from 18:00 on the 31st to 06:00 on the 1st. They gave us a torch and a laminated sheet that says WHAT TO DO IF THE COMPUTERS STOP. The sheet is blank on the back.</p>', NULL, 1, 0, 0),
 ('ls_y2k', 'kettlehead', '1999-11-05 03:15',
  '<p>Hospital. We have been testing the generators every Sunday since June. The lifts still think it is 1980.</p>', NULL, 1, 0, 0),
 ('ls_stairwell', 'kettlehead', '1999-11-09 21:31',
  '<p>Is it normal for a stairwell light relay to cycle fourteen times in two hours with nobody on the stairs? Asking for a building.</p>', NULL, 2, 0, 0),
 ('ls_spout', 'vendomatic', '1999-11-09 21:58',
  '<p>Ours has two spouts. The right one gives coffee. The left one gives something that is warm and brown and is not coffee. There is a handwritten sign. Nobody has ever found out who wrote it.</p>', NULL, 2, 0, 0),
 ('ls_spout', 'grey_porter', '1999-11-09 22:09',
  '<p>Every building has the sign. I think they come with the machine.</p>', NULL, 2, 0, 0),
 ('ls_stairwell', 'sysop_ls', '1999-11-09 22:02',
  '<p>Motion sensor on the landing. Moths. Or draught from a door that should be shut.</p>', NULL, 2, 0, 0);

INSERT INTO forum_reply_prompts (thread_id, gate, prompt, post_author, post_body, post_date, flag, min_day, max_day) VALUES
 ('ls_camera3', NULL, 'Tell them about camera 3.', '',
  'Same here, more or less. Camera 3, by our east stairwell, goes quiet most nights around eleven and stays out until I reboot it from the desk. New cable, same thing. I am writing every one down.',
  '1999-11-08 23:20', 'posted_camera3', 0, 0);

-- ---- false memory -----------------------------------------------------------

INSERT OR REPLACE INTO forum_threads (id, board_id, title, author, created_at, pinned, gate, min_day, max_day, posted) VALUES
 ('fm_floor', 'falsememory_places', 'The floor that is not on the lift panel', 'halfstair', '1999-10-19 03:33', 0, NULL, 1, 0, 0),
 ('fm_room', 'falsememory_places', 'My childhood bedroom had a second door', 'room_nine', '1999-09-02 01:14', 0, NULL, 1, 0, 0),
 ('fm_monitor', 'falsememory_voices', 'A monitor showing a room before anyone walked into it', 'pale_lamp', '1999-11-09 02:58', 0, 'thread_read:ls_camera3', 2, 0, 0);

INSERT INTO forum_posts (thread_id, author, posted_at, body, gate, min_day, max_day, posted) VALUES
 ('fm_floor', 'halfstair', '1999-10-19 03:33',
  '<p>I worked two years in an office block with nine floors. I have a clear memory of stepping out on a tenth. Carpet the colour of weak tea. A desk with a lamp on. Nobody believes me and the lift only goes to nine.</p>', NULL, 1, 0, 0),
 ('fm_floor', 'room_nine', '1999-10-20 00:41',
  '<p>Was the lamp on when you left?</p>', NULL, 1, 0, 0),
 ('fm_floor', 'halfstair', '1999-10-20 02:02',
  '<p>I did not leave. That is the part I cannot remember.</p>', NULL, 1, 0, 0),
 ('fm_room', 'room_nine', '1999-09-02 01:14',
  '<p>Everyone in my family says there was one door. I remember two. The second one was painted shut and warm to the touch in winter.</p>', NULL, 1, 0, 0),
 ('fm_room', 'visitor', '1999-09-03 04:20',
  '<p>boiler cupboard. every house has one. sorry.</p>', NULL, 1, 0, 0),
 ('fm_monitor', 'pale_lamp', '1999-11-09 02:58',
  '<p>Security job, bank of small monitors. Camera three went to snow, and when it came back it showed the stairwell with the door open. Then I watched a man walk up and open it. Same door. Same angle. The tape has it the right way round. I remember it the wrong way round.</p>', NULL, 2, 0, 0);

-- ---- NIGHTWATCH -------------------------------------------------------------

INSERT OR REPLACE INTO forum_threads (id, board_id, title, author, created_at, pinned, gate, min_day, max_day, posted) VALUES
 ('nw_snow', 'nightwatch_feeds', 'snow on one channel, the rest fine', 'multiplex', '1999-11-07 01:22', 0, NULL, 1, 0, 0),
 ('nw_ir', 'nightwatch_gear', 'cheap IR illuminators: worth it?', 'ir_ghost', '1999-10-28 23:48', 0, NULL, 1, 0, 0),
 ('nw_desk3', 'nightwatch_feeds', 'new here - stairwell cam logs', 'desk_3', '1999-11-09 03:40', 0, 'flag:posted_camera3', 2, 0, 0);

INSERT INTO forum_posts (thread_id, author, posted_at, body, gate, min_day, max_day, posted) VALUES
 ('nw_snow', 'multiplex', '1999-11-07 01:22',
  '<p><tt>16-way mux, one input goes to snow a few minutes a night. swapped BNCs, swapped ports. the snow follows the camera not the port.</tt></p>', NULL, 1, 0, 0),
 ('nw_snow', 'bnc_joe', '1999-11-07 02:10',
  '<p>ground loop. run it off the same supply as the mux and see.</p>', NULL, 1, 0, 0),
 ('nw_snow', 'ir_ghost', '1999-11-07 03:01',
  '<p>or the camera is seeing something bright in the IR that you cannot. they white out, then the AGC gives up and you get snow.</p>', NULL, 1, 0, 0),
 ('nw_ir', 'ir_ghost', '1999-10-28 23:48',
  '<p>Looking at the 850nm boxes that mail-order place sells. They glow faint red. Anyone tried one on a stairwell?</p>', NULL, 1, 0, 0),
 ('nw_ir', 'bnc_joe', '1999-10-29 00:30',
  '<p>you will see every moth in the county. otherwise fine.</p>', NULL, 1, 0, 0),
 ('nw_desk3', 'desk_3', '1999-11-09 03:40',
  '<p>night desk, office building. our stairwell cam drops most nights around 23:00, three minutes at a time. logging it here so there is a record somewhere that is not ours.</p>', NULL, 2, 0, 0),
 ('nw_desk3', 'multiplex', '1999-11-09 04:12',
  '<p>three minutes is a reboot. something is power cycling it. find out what else is on that circuit.</p>', NULL, 2, 0, 0);

INSERT INTO forum_reply_prompts (thread_id, gate, prompt, post_author, post_body, post_date, flag, min_day, max_day) VALUES
 ('nw_snow', 'thread_read:ls_camera3', 'Add camera 3 to the list.', '',
  'same here. one stairwell camera, snow for three minutes, then back. new cable. the relay on that stairwell clicks at the same time.',
  '1999-11-08 23:40', 'posted_nightwatch_snow', 0, 0);

-- ---- Later nights -----------------------------------------------------------

INSERT INTO forum_reply_prompts (thread_id, gate, prompt, post_author, post_body, post_date, flag, min_day, max_day) VALUES
 ('nw_desk3', 'flag:saw_cam4', 'Tell them about input 4.', '',
  'update: tonight the mux showed a fourth input. we have three cameras and three cables. input 4 is a stairwell with a door on the top landing. the plans say those stairs were bricked up in 1987. while it is up, the live view shows 3 as snow. everything else has 3 clean.',
  '1999-11-09 23:15', 'posted_cam4', 0, 0);

INSERT OR REPLACE INTO forum_threads (id, board_id, title, author, created_at, pinned, gate, min_day, max_day, posted) VALUES
 ('fm_step', 'falsememory_places', 'A stair with one more step going up than coming down', 'halfstair', '1999-11-10 01:12', 0, 'flag:posted_cam4', 3, 0, 0);

INSERT INTO forum_posts (thread_id, author, posted_at, body, gate, min_day, max_day, posted) VALUES
 ('fm_step', 'halfstair', '1999-11-10 01:12',
  '<p>Someone on another board is watching a stairwell that is not there. I know that stairwell. Count the steps on the way up and again on the way down. If the numbers differ, do not take the extra one.</p>', NULL, 3, 0, 0),
 ('fm_step', 'pale_lamp', '1999-11-10 02:30',
  '<p>The man who used to post here as L. took it. He has not posted since the fifth.</p>', NULL, 3, 0, 0);
