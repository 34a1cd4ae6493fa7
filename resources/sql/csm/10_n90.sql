-- Nikon N90s (F90X) and N90 (F90): settings that live in camera registers.
--
-- data_int of a function: bits 31-16 register address, 15-8 bit position,
-- 7-0 bit width. The four-digit number at 0xFD3E is two BCD bytes (0xFD3E
-- the last two digits, 0xFD3F the first two); the driver handles that
-- address as a whole, whatever the position and width say.
--
-- Only registers whose address, bit position and width are known for these
-- bodies are listed: a wrong address writes into a real camera. Public
-- notes on the data link (Ken Hancock's "N90s protocol" notes, 1997; the
-- f90x-serial-documentation project, 2024) describe the command framing
-- and status registers such as 0xFD21 (frame number) and 0xFD22 (shutter
-- count), but no bit map of the custom functions, so none are listed here.
--
-- Ids: camera_types 10 (N90s) and 1010 (N90), fgroups 10xx, functions 10xxx,
-- fvalues 10xxxxx.

INSERT INTO camera_types (id, type_tag) VALUES (10, 'N90s'), (1010, 'N90');

INSERT INTO fgroups (id, camera_type_id, name, sort_order) VALUES
  (1001, 10,   'Shooting Data', 1),
  (1002, 1010, 'Shooting Data', 1);

-- Recording level: low 5 bits of 0xFD40 (position 0, width 5): 5 = E,
-- 14 = N, 31 = "_". The driver reads the same register to decode the
-- memory. Nikon's factory level is not documented; N is the default here.
-- Film number: 0xFD3E/0xFD3F, 0 to 9999.
INSERT INTO functions (id, fgroup_id, parent_function_id, code, description, details, sort_order, data_int,
                       display_as, prompt, value_int_min, value_int_max, value_display_format, value_text_maxlen,
                       value_check_regexp) VALUES
  (10001, 1001, NULL, 'DL', 'Shooting data recording level',
   'How much the camera records for every frame. The level applies to the whole data memory: it can only be changed while the memory is empty and no film is loaded.',
   1, 0xFD400005, 'value_list', NULL, NULL, NULL, NULL, NULL, NULL),
  (10002, 1001, NULL, 'FN', 'Film number',
   'Four-digit number the camera keeps in two BCD registers, in the same form as the film number that heads each film''s shooting data.',
   2, 0xFD3E0000, 'text', 'Film number', 0, 9999, '%d', 4, '^[0-9]{1,4}$'),
  (10003, 1002, NULL, 'DL', 'Shooting data recording level',
   'How much the camera records for every frame. The level applies to the whole data memory: it can only be changed while the memory is empty.',
   1, 0xFD400005, 'value_list', NULL, NULL, NULL, NULL, NULL, NULL),
  (10004, 1002, NULL, 'FN', 'Film number',
   'Four-digit number the camera keeps in two BCD registers, in the same form as the film number that heads each film''s shooting data.',
   2, 0xFD3E0000, 'text', 'Film number', 0, 9999, '%d', 4, '^[0-9]{1,4}$');

INSERT INTO fvalues (id, function_id, name, data_int, is_default, details) VALUES
  (1000001, 10001, 'E', 5, 0, 'Shutter speed and aperture.'),
  (1000002, 10001, 'N', 14, 1, 'Also exposure mode, metering mode, flash and focal length.'),
  (1000003, 10001, '_', 31, 0, 'Also exposure compensation and flash exposure compensation.'),
  (1000004, 10003, 'E', 5, 0, 'Shutter speed and aperture.'),
  (1000005, 10003, 'N', 14, 1, 'Also exposure mode, metering mode, flash and focal length.'),
  (1000006, 10003, '_', 31, 0, 'Also exposure compensation and flash exposure compensation.');
