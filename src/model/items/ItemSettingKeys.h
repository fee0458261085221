// Setting keys of the model items, with their defaults; config/model-items.json
// holds the same values.
#pragma once

namespace model::settings {

// Host of the built-in avatars, the hall node icons and gift thumbnails.
inline constexpr const char* kPictureHost = "/modelItems/pictureHost";
inline constexpr const char* kPictureHostDefault = "http://127.0.0.1:7200";
// Host of the avatars users uploaded.
inline constexpr const char* kUploadPictureHost = "/modelItems/uploadPictureHost";
inline constexpr const char* kUploadPictureHostDefault = "http://127.0.0.1:7200";
// Host of the activity pictures (room pictures of the JSON room lists).
inline constexpr const char* kActivityHost = "/modelItems/activityHost";
inline constexpr const char* kActivityHostDefault = "http://127.0.0.1:7200";
// The old product site's host name that room pictures of JSON answers may
// still carry; it is replaced by the activity host's name.
inline constexpr const char* kOldProductSiteHost = "/modelItems/oldProductSiteHost";
inline constexpr const char* kOldProductSiteHostDefault = "old.example.invalid";
// Host of the chat-face and flower pictures other clients name.
inline constexpr const char* kEmotionsHost = "/modelItems/emotionsHost";
inline constexpr const char* kEmotionsHostDefault = "http://127.0.0.1:7200";

}  // namespace model::settings
