-- Nikon F100. Its 4-byte custom-settings block is read and written whole, but
-- no public documentation of the body gives the bit position and width of any
-- custom setting inside it, so none is listed here: a wrong address would
-- write into a real camera. Only the shooting-data setting byte is addressed.
--
-- Address word (functions.data_int): bits 0-1 width, bits 2-6 shift, bit 7
-- set for a setting of the shooting-data byte.

INSERT INTO camera_types (id, type_tag) VALUES (20, 'F100');

INSERT INTO fgroups (id, camera_type_id, name, sort_order) VALUES (2001, 20, 'Shooting Data', 1);

-- Bit 3 of the shooting-data byte: the camera keeps the 8-byte extended frame
-- record after every 5-byte basic record. The driver reads the same bit to
-- size the records of a download (src/cameras/drivers/f100/PROTOCOL.md).
-- That the body records either basic or detailed data, chosen from the
-- computer, is described for the F100 with the MV-1 data reader at
-- http://gomiyashiki.asablo.jp/blog/2009/12/03/4737404
-- data_int 141 = width 1 | shift 3 << 2 | 0x80.
INSERT INTO functions (id, fgroup_id, parent_function_id, code, description, details, sort_order, data_int,
                       display_as, prompt)
VALUES (20001, 2001, NULL, 'SD1', 'Record detailed shooting data',
        'On: besides shutter speed, aperture, focal length and flash, the camera keeps the lens, metering and '
        || 'exposure mode, exposure and flash compensation, the metered difference and the flash sync mode of '
        || 'every frame. Off: only the basic data is kept, so more frames fit into the camera''s memory. '
        || 'The camera accepts a change only while it holds no film data.',
        1, 141, 'checkbox', 'Detailed data');
