-- Canon EOS-1V: settings the camera keeps and the ES-E1 link reads and
-- writes from a computer (the body's own buttons reach neither the
-- Personal Functions nor the recorded items; see the owner's notes at
-- https://tomoaki.akiyama.nu/interest/camera/body/eos-1v.html, which
-- describe setting the Personal Functions and the shooting-data
-- recording through the ES-E1).
--
-- Address word (functions.data_int): bits 0-3 Personal Function number,
-- 4-7 its data length, 9-11 shift, 12-15 byte, 16-23 width, 27 always on,
-- 28-31 kind (0 Custom Function, 1 Personal Function, 2 camera ID, 3 clock,
-- 4 Custom Function set, 5 recorded items). Only the kinds whose place the
-- driver knows without a byte and bit position are listed: no public
-- document gives the position of a Custom or Personal Function inside the
-- camera's blocks, and a wrong one would write into a real camera. None
-- has a default: each value is read from the camera before it is shown.
--
-- Ids: camera_types 40, fgroups 40xx, functions 40xxx, fvalues 40xxxxx.

INSERT INTO camera_types (id, type_tag) VALUES (40, '1V');

INSERT INTO fgroups (id, camera_type_id, name, sort_order) VALUES
  (4001, 40, 'Camera', 1),
  (4002, 40, 'Shooting Data', 2);

-- Kind 2: the camera ID, 0..127 (the camera reports it in the low 7 bits).
-- data_int 536870912 = 0x20000000.
INSERT INTO functions (id, fgroup_id, parent_function_id, code, description, details, sort_order, data_int,
                       display_as, prompt, value_int_min, value_int_max, value_text_maxlen, value_check_regexp)
VALUES (40001, 4001, NULL, 'ID', 'Camera ID',
        'The number the camera stores with its data to tell bodies apart.',
        1, 536870912, 'text', 'Camera ID', 0, 127, 3, '^[0-9]{1,3}$');

-- Kind 3: the camera clock, which dates the rolls and frames.
-- data_int 805306368 = 0x30000000. The camera keeps a two-digit year after
-- 2000, so the dates it can hold are 2000-01-01 to 2099-12-31 (day numbers
-- counted from 1899-12-30); the window writes a changed date only for a
-- bounded clock.
INSERT INTO functions (id, fgroup_id, parent_function_id, code, description, details, sort_order, data_int,
                       display_as, prompt, value_int_min, value_int_max)
VALUES (40002, 4001, NULL, 'CLK', 'Camera date and time',
        'The camera''s clock; it dates the rolls and, when recorded, every frame.',
        2, 805306368, 'time', 'Date and time', 36526, 73050);

-- Kind 5: which items every frame record holds. Value 0 records the
-- exposure items without date and time, value 1 adds the Bulb time, the
-- date and the time (so fewer frames fit into the camera's memory).
-- data_int 1342177280 = 0x50000000.
INSERT INTO functions (id, fgroup_id, parent_function_id, code, description, details, sort_order, data_int,
                       display_as, prompt)
VALUES (40003, 4002, NULL, 'SD1', 'Recorded shooting data',
        'The items the camera records for every frame of the next films.',
        1, 1342177280, 'dropdown', 'Record');

INSERT INTO fvalues (id, function_id, name, data_int, is_default) VALUES
  (4000001, 40003, 'Exposure data without date and time', 0, 0),
  (4000002, 40003, 'Exposure data with Bulb time, date and time', 1, 0);
