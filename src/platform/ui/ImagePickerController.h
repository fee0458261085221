// The image picker, in the manner of UIKit's: a navigation controller whose
// screen shows the photo library as a grid of thumbnails (four to a row, only
// the visible rows decoded) with a cancel button. The library is a folder of
// pictures (PNG, JPEG, GIF), sorted by file name; the camera is never
// available here. A tap on a thumbnail gives the delegate the picture, its
// file and, when editing is allowed, the centred square cut from it; the
// cancel button gives the delegate the cancel call. The picker never closes
// itself: its presenter dismisses it. It does not rotate.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationController.h"

namespace ui {

class ImagePickerController;

// UIKit's ordinals.
enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// What the picker hands over (the info dictionary's entries).
struct ImagePickerInfo {
    std::string mediaType = "public.image";
    ImagePtr originalImage;
    // With editing allowed: the centred square of the picture; else null.
    ImagePtr editedImage;
    Rect cropRect;
    // The picked file.
    std::string referencePath;
};

class ImagePickerControllerDelegate {
  public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                    const ImagePickerInfo& info) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) {}
};

class ImagePickerController : public NavigationController {
  public:
    static constexpr double kThumbSide = 75;
    static constexpr double kThumbGap = 4;
    static constexpr int kColumns = 4;

    // The library folder of the settings (under the application home).
    static std::string defaultPhotoLibraryPath();
    // The library is available when its folder exists; the camera never is.
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    static bool isSourceTypeAvailable(ImagePickerSourceType type, const std::string& folder);

    explicit ImagePickerController(std::string libraryFolder = defaultPhotoLibraryPath());
    ~ImagePickerController() override;
    const char* className() const override { return "ImagePickerController"; }

    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType t) { sourceType_ = t; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& d) { delegate_ = d; }
    const std::string& libraryFolder() const { return folder_; }

    // The library's picture files, read again each time the picker loads.
    const std::vector<std::string>& photoPaths() const { return paths_; }
    // What a tap on thumbnail i does; false when the file is no picture.
    bool pickPhotoAtIndex(size_t i);
    // What the cancel button does.
    void cancel();
    // The thumbnail of picture i (decoded on first use); null when unreadable.
    ImagePtr thumbnailAtIndex(size_t i);

    void loadView() override;
    bool shouldAutorotate() const override { return false; }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const override {
        return false;
    }

  private:
    class Grid;
    void scanLibrary();

    std::string folder_;
    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
    std::vector<std::string> paths_;
    std::vector<ImagePtr> thumbs_;  // parallel to paths_, null until decoded
    std::vector<bool> unreadable_;  // parallel to paths_
    std::shared_ptr<ViewController> grid_;
};

// The centred square of a picture (the picker's edit).
Rect centredSquare(Size picture);
ImagePtr cropImage(const gfx::Image& image, const Rect& rect);

}  // namespace ui
