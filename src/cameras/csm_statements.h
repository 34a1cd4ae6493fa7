#pragma once

// Catalogue statements the drivers run on their catalogue query (parameter
// :CTAG = the driver's camera type tag). The rows feed TCSMFunction::Init.
namespace csm_sql {

// Default value of every function that has value rows (F100, N90 family).
inline constexpr const char *kDefaultValues =
    "SELECT functions.code as fn_code,functions.data_int as data_int,functions.data_bin as data_bin,"
    "fvalues.data_int as value_data_int FROM fvalues JOIN functions ON functions.id = fvalues.function_id "
    "JOIN fgroups ON fgroups.id = functions.fgroup_id JOIN camera_types ON camera_types.id = fgroups.camera_type_id "
    "WHERE camera_types.type_tag = :CTAG AND fvalues.is_default<>0 ";

// Defaults of all functions: the default value row, or value_int_default
// when the function has no value rows (F5).
inline constexpr const char *kAllDefaults =
    "SELECT functions.code as fn_code,functions.data_int as data_int,functions.display_as as display_as,"
    "functions.data_bin as data_bin,functions.value_int_default as value_int_default,"
    "fvalues.data_int as value_data_int FROM functions JOIN fgroups ON fgroups.id = functions.fgroup_id "
    "JOIN camera_types ON camera_types.id = fgroups.camera_type_id "
    "LEFT JOIN fvalues ON functions.id = fvalues.function_id "
    "WHERE camera_types.type_tag = :CTAG AND (fvalues.is_default<>0 OR fvalues.id IS NULL)";

// As kAllDefaults with the parent's address of sub-functions (EOS-1V).
inline constexpr const char *kAllDefaultsWithParent =
    "SELECT functions.code as fn_code,functions.data_int as data_int,functions.display_as as display_as,"
    "functions.data_bin as data_bin,functions.value_int_default as value_int_default,"
    "fvalues.data_int as value_data_int,parent_fn.data_int as parent_data_int FROM functions "
    "JOIN fgroups ON fgroups.id = functions.fgroup_id "
    "JOIN camera_types ON camera_types.id = fgroups.camera_type_id "
    "LEFT JOIN fvalues ON functions.id = fvalues.function_id "
    "LEFT JOIN functions as parent_fn ON parent_fn.id = functions.parent_function_id "
    "WHERE camera_types.type_tag = :CTAG AND (fvalues.is_default<>0 OR fvalues.id IS NULL)";

// Every function address of the camera type (N90 family).
inline constexpr const char *kFunctionAddresses =
    "SELECT functions.data_int as data_int FROM functions JOIN fgroups ON fgroups.id = functions.fgroup_id "
    "JOIN camera_types ON camera_types.id = fgroups.camera_type_id WHERE camera_types.type_tag = :CTAG ";

// Addresses of all sub-functions (EOS-1V).
inline constexpr const char *kSubFunctionAddresses =
    "SELECT functions.data_int as data_int FROM functions JOIN fgroups ON fgroups.id = functions.fgroup_id "
    "JOIN camera_types ON camera_types.id = fgroups.camera_type_id "
    "WHERE camera_types.type_tag = :CTAG AND parent_function_id IS NOT NULL";

} // namespace csm_sql
