#ifndef ROOTLITE_TDirectory
#define ROOTLITE_TDirectory

#include "TCollection.h"
#include "TNamed.h"

class TFile;

// A directory of objects in memory. Objects register with the current directory when they
// are made (histograms, trees) and leave it when destroyed; a file-backed directory
// (TDirectoryFile) also writes them.
class TDirectory : public TNamed {
  public:
    TDirectory();
    TDirectory(const char *name, const char *title);
    ~TDirectory() override;

    // ROOT's current directory; gDirectory names it.
    static TDirectory *&CurrentDirectory();

    // Makes this directory, or the one at path ("a/b", "..", "/" for the top), the current one.
    virtual Bool_t cd(const char *path = nullptr);
    // The subdirectory at path, relative to this one; null when there is none.
    virtual TDirectory *GetDirectory(const char *path);
    // A new subdirectory ("a/b/c" makes the chain and returns "a"); null when the name is taken.
    virtual TDirectory *mkdir(const char *name, const char *title = "",
                              Bool_t returnExistingDirectory = kFALSE);
    virtual void Append(TObject *obj, Bool_t replace = kFALSE);
    virtual void Add(TObject *obj, Bool_t replace = kFALSE) { Append(obj, replace); }
    virtual TObject *Remove(TObject *obj);
    TObject *FindObject(const char *name) const override;
    virtual TObject *FindObject(const TObject *obj) const;
    // The object of that name ("name", "name;cycle", "dir/name"): in memory and, for a
    // directory of a file that is read, on disk.
    virtual TObject *Get(const char *namecycle);
    // Null when the object is of another class; one read for the call is then deleted.
    template <class T> void GetObject(const char *namecycle, T *&ptr) {
        TObject *obj = Get(namecycle);
        ptr = dynamic_cast<T *>(obj);
        if (obj && !ptr) DeleteUnlessHeld(obj);
    }
    TList *GetList() const { return fList; }
    virtual TList *GetListOfKeys() const { return nullptr; }
    virtual TFile *GetFile() const { return nullptr; }
    virtual Bool_t IsWritable() const { return kFALSE; }
    TDirectory *GetMotherDir() const { return fMother; }
    // The top directory this one belongs to (a file, or gROOT for directories in memory).
    TDirectory *GetTopDirectory();

    virtual Int_t WriteTObject(const TObject *obj, const char *name = nullptr,
                               Option_t *option = "", Int_t bufsize = 0);
    Int_t Write(const char *name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
    Int_t Write(const char *name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
    virtual void Close(Option_t *option = "");
    void Clear(Option_t *option = "") override;
    void ls(Option_t *option = "") const override;
    void RecursiveRemove(TObject *obj) override;

    // Restores the current directory when it goes out of scope.
    class TContext {
      public:
        TContext() : fPrevious(CurrentDirectory()) {}
        explicit TContext(TDirectory *newCurrent) : TContext() {
            if (newCurrent) newCurrent->cd();
        }
        ~TContext();
        TContext(const TContext &) = delete;
        TContext &operator=(const TContext &) = delete;

      private:
        TDirectory *fPrevious;
    };

  protected:
    // Drops every object: heap objects are deleted, others only forget this directory.
    void DeleteObjects();
    // Deletes obj unless this directory's top or a directory below it holds it.
    void DeleteUnlessHeld(TObject *obj);

    TList *fList = nullptr;
    TDirectory *fMother = nullptr;

    ROOTLITE_CLASS(TDirectory)
};

#define gDirectory (TDirectory::CurrentDirectory())

#endif
